/*
 * Checks how a list of factors is filled, multiplied out per side and printed. A parameterised
 * suite compares the stored polynomials and degrees with the computed orders, and single tests
 * cover the limit, the writing order, repeated folds and messages. Message checks compare the
 * whole stream, so they clear it first wherever earlier calls may have written to it.
 */
#include "transfer/factors.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Uses the default limit, so more than ten factors fail the expectation here, though the list is
// still returned.
Factors listOf(const std::vector<Factor>& theFactors) {
  std::ostringstream out;
  Factors list;
  for (const Factor& aFactor : theFactors) EXPECT_TRUE(list.add(aFactor, out));
  return list;
}

// `what` becomes the test's name, so it must be unique in the suite and hold only letters, digits
// and underscores. Polynomials are in ascending powers.
struct SidesCase {
  const char* what;
  std::vector<Factor> theFactors;
  Polynomial num;
  Polynomial den;
  bool proper;
};

class FactorsSidesTest : public testing::TestWithParam<SidesCase> {};

TEST_P(FactorsSidesTest, FoldsEachSide) {
  std::ostringstream out;
  const SidesCase& c = GetParam();
  Factors list = listOf(c.theFactors);
  list.calcPoly(numerator, out);
  list.calcPoly(denominator, out);
  EXPECT_EQ(list.numPoly, c.num);
  EXPECT_EQ(list.denPoly, c.den);
  EXPECT_EQ(list.numDegree, c.num.size() - 1);
  EXPECT_EQ(list.denDegree, c.den.size() - 1);
  EXPECT_EQ(list.getOrder(numerator, out), static_cast<int>(c.num.size()) - 1);
  EXPECT_EQ(list.getOrder(denominator, out), static_cast<int>(c.den.size()) - 1);
  EXPECT_EQ(list.functionOK(out), c.proper);
}

// In "interleaved" the numerator is 4(1 + 0.5s + 0.25s^2) = 4 + 2s + s^2. The denominator is (1 +
// 2s) * s * (s + 3) = 3s + 7s^2 + 2s^3: the values of kDenPoly are given highest power first,
// unlike a Polynomial. "numerator_only" has degree 1 over 0 and so is not proper, while equal
// degrees, as in "empty", are.
INSTANTIATE_TEST_SUITE_P(
    Lists, FactorsSidesTest,
    testing::Values(
        SidesCase{"empty", {}, {1.0}, {1.0}, true},
        SidesCase{
            "zero_and_two_poles",
            {Factor(kZero, {-1.0, 0.0}), Factor(kPole, {-2.0, 0.0}), Factor(kPole, {-3.0, 0.0})},
            {1.0, 1.0},
            {6.0, 5.0, 1.0},
            true},
        SidesCase{"numerator_only",
                  {Factor(kConstant, {2.0}), Factor(kNumTau, {0.5})},
                  {2.0, 1.0},
                  {1.0},
                  false},
        SidesCase{"integrator_only", {Factor(kIntegrator, {})}, {1.0}, {0.0, 1.0}, true},
        // The sides interleave in the file; each takes only its own kinds.
        SidesCase{"interleaved",
                  {Factor(kDenTau, {2.0}), Factor(kNumQuad, {0.5, 2.0}), Factor(kIntegrator, {}),
                   Factor(kConstant, {4.0}), Factor(kDenPoly, {1.0, 3.0})},
                  {4.0, 2.0, 1.0},
                  {0.0, 3.0, 7.0, 2.0},
                  true},
        // Degrees are counted, so zero top coefficients count in full.
        SidesCase{"zero_tops",
                  {Factor(kDenTau, {0.0}), Factor(kNumPoly, {0.0, 1.0})},
                  {1.0, 0.0},
                  {1.0, 0.0},
                  true}),
    [](const testing::TestParamInfo<SidesCase>& info) { return info.param.what; });

TEST(FactorsTest, TenFactorsAcceptedEleventhRefused) {
  std::ostringstream out;
  Factors list;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(list.add(Factor(kPole, {-1.0 - i, 0.0}), out));
  EXPECT_EQ(list.count, 10);
  out.str("");
  EXPECT_FALSE(list.add(Factor(kIntegrator, {}), out));
  EXPECT_EQ(out.str(), "// To many factors.  Max = 10\n");
  EXPECT_EQ(list.count, 10);
  ASSERT_EQ(list.entries(), 10u);
  // The last accepted pole has i = 9, hence -1 - 9 = -10; the refused integrator left no trace.
  EXPECT_EQ(list.factors().back().values, (std::vector<double>{-10.0, 0.0}));
  EXPECT_EQ(list.getOrder(denominator, out), 10);
}

TEST(FactorsTest, AddKeepsWritingOrder) {
  Factors list = listOf({Factor(kPole, {-1.0, 0.0}), Factor(kConstant, {2.0})});
  EXPECT_EQ(list.count, 2);
  ASSERT_EQ(list.entries(), 2u);
  EXPECT_EQ(list.factors()[0].kind, kPole);
  EXPECT_EQ(list.factors()[1].kind, kConstant);
}

// An omega of 0 drops the quad, leaving the pole's 1 + s. One getOrder and two calcPoly calls fold
// the denominator three times, hence three messages.
TEST(FactorsTest, SkippedQuadReportsOnEveryFoldOfItsSideOnly) {
  std::ostringstream out;
  Factors list = listOf({Factor(kPole, {-1.0, 0.0}), Factor(kDenQuad, {0.5, 0.0})});
  list.calcPoly(numerator, out);
  EXPECT_EQ(out.str(), "");

  const std::string skip = "\n\n omega is <= 0 in quad factor. ignored\n";
  out.str("");
  EXPECT_EQ(list.getOrder(denominator, out), 1);
  list.calcPoly(denominator, out);
  list.calcPoly(denominator, out);
  EXPECT_EQ(out.str(), skip + skip + skip);
  EXPECT_EQ(list.denPoly, (Polynomial{1.0, 1.0}));
  EXPECT_EQ(list.denDegree, 1u);
}

// Each fold starts again from 1 instead of multiplying into denPoly. The degree is 2 from the
// three coefficients plus 2 from the complex pole, which stands for a conjugate pair.
TEST(FactorsTest, CalcPolyAgainGivesTheSamePolynomial) {
  std::ostringstream out;
  Factors list = listOf({Factor(kDenPoly, {1.0, 2.0, 3.0}), Factor(kPole, {-1.0, 1.0})});
  list.calcPoly(denominator, out);
  Polynomial first = list.denPoly;
  list.calcPoly(denominator, out);
  EXPECT_EQ(list.denPoly, first);
  EXPECT_EQ(list.denDegree, 4u);
}

TEST(FactorsTest, ShowPrintsEveryFactorInOrder) {
  std::ostringstream out;
  Factors list = listOf({Factor(kZero, {-2.0, 0.0}), Factor(kIntegrator, {})});
  list.show(out);
  EXPECT_EQ(out.str(), "   Zero:  -2  0\n   Integrator\n");
}

}  // namespace
