/*
 * Checks Factor on its own, without a parser: how it stores the values given, multiplies its
 * polynomial into another, and prints itself. Polynomials are vectors with the constant term
 * first, so {2, 1} means 2 + s. The tests call accumulate on a small starting polynomial and
 * compare the product, or just its length where only the degree matters. Polynomial kinds are
 * given highest power first and stored reversed, which the tests on copying and printing rely on.
 */
#include "transfer/factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

// The whole message, with its two leading line breaks, because the output is compared exactly.
const char* const kSkipMessage = "\n\n omega is <= 0 in quad factor. ignored\n";

struct KindCase {
  const char* what;
  int kind;
  std::vector<double> given;  // as written in the diagram
  Polynomial fromOne;         // the factor's polynomial
  Polynomial fromTwoPlusS;    // the factor times (2 + s)
};

class FactorKindTest : public testing::TestWithParam<KindCase> {};

// Multiplying into 1 shows the factor's own polynomial. Multiplying into 2 + s shows that
// accumulate forms a true product and does not overwrite what was there.
TEST_P(FactorKindTest, AccumulatesItsPolynomial) {
  std::ostringstream out;
  const KindCase& c = GetParam();
  Factor aFactor(c.kind, c.given);

  Polynomial one{1.0};
  aFactor.accumulate(one, out);
  EXPECT_EQ(one, c.fromOne);

  Polynomial twoPlusS{2.0, 1.0};
  aFactor.accumulate(twoPlusS, out);
  EXPECT_EQ(twoPlusS, c.fromTwoPlusS);
}

// A real root a gives {-a, 1}, and a pair a +- jb gives {a^2 + b^2, -2a, 1}: for 1 +- j2 that is
// {5, -2, 1}. Times 2 + s this becomes 10 + s + 0s^2 + s^3, and the vanished s^2 term keeps its
// place. A time constant T gives {1, T}, and a quadratic gives {1, 2 zeta / omega, 1 / omega^2}.
// The sign of an imaginary part makes no difference, as the pair with -1 shows.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, FactorKindTest,
    testing::Values(
        KindCase{"real_zero", kZero, {-2.0, 0.0}, {2.0, 1.0}, {4.0, 4.0, 1.0}},
        // s^2 - 2s + 5 for 1 +- j2
        KindCase{"complex_zero", kZero, {1.0, 2.0}, {5.0, -2.0, 1.0}, {10.0, 1.0, 0.0, 1.0}},
        KindCase{"real_pole", kPole, {3.0, 0.0}, {-3.0, 1.0}, {-6.0, -1.0, 1.0}},
        KindCase{"complex_pole", kPole, {-1.0, -1.0}, {2.0, 2.0, 1.0}, {4.0, 6.0, 4.0, 1.0}},
        // s^2 + 2s + 3, written highest power first
        KindCase{"num_poly", kNumPoly, {1.0, 2.0, 3.0}, {3.0, 2.0, 1.0}, {6.0, 7.0, 4.0, 1.0}},
        KindCase{"den_poly", kDenPoly, {1.0, 2.0, 3.0}, {3.0, 2.0, 1.0}, {6.0, 7.0, 4.0, 1.0}},
        KindCase{"constant", kConstant, {4.0}, {4.0}, {8.0, 4.0}},
        KindCase{"num_tau", kNumTau, {0.5}, {1.0, 0.5}, {2.0, 2.0, 0.5}},
        KindCase{"den_tau", kDenTau, {-0.5}, {1.0, -0.5}, {2.0, 0.0, -0.5}},
        // 1 + 0.5s + 0.25s^2 for zeta 0.5, omega 2
        KindCase{"num_quad", kNumQuad, {0.5, 2.0}, {1.0, 0.5, 0.25}, {2.0, 2.0, 1.0, 0.25}},
        KindCase{"den_quad", kDenQuad, {0.5, 2.0}, {1.0, 0.5, 0.25}, {2.0, 2.0, 1.0, 0.25}},
        KindCase{"integrator", kIntegrator, {}, {0.0, 1.0}, {0.0, 2.0, 1.0}},
        // A time constant of 0 still raises the degree.
        KindCase{"tau_zero", kNumTau, {0.0}, {1.0, 0.0}, {2.0, 1.0, 0.0}}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.what; });

// An imaginary part and the number of degrees the root must add: 1 if it counts as real, 2 if it
// stands for a conjugate pair.
struct ImaginaryCase {
  const char* what;
  double b;
  size_t degreeRise;
};

class RootBoundTest : public testing::TestWithParam<ImaginaryCase> {};

// The start 1 + s has two coefficients, so a real root must leave three and a pair four.
TEST_P(RootBoundTest, ImaginaryPartBelowBoundIsReal) {
  std::ostringstream out;
  const ImaginaryCase& c = GetParam();
  for (int kind : {kZero, kPole}) {
    Polynomial poly{1.0, 1.0};
    Factor(kind, {-1.0, c.b}).accumulate(poly, out);
    EXPECT_EQ(poly.size(), 2 + c.degreeRise) << "kind " << kind;
  }
}

// The bound itself counts as a pair, and the size of the imaginary part decides, not its sign.
// std::pow(10.0, -306.0) and the literal 1e-306 need not round to the same double, so exchanging
// them could move the case off the bound.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, RootBoundTest,
    testing::Values(ImaginaryCase{"zero", 0.0, 1}, ImaginaryCase{"tiny", 1e-307, 1},
                    ImaginaryCase{"tiny_negative", -1e-307, 1},
                    ImaginaryCase{"at_bound", std::pow(10.0, -306.0), 2},
                    ImaginaryCase{"small", 1e-300, 2}, ImaginaryCase{"small_negative", -1e-300, 2}),
    [](const testing::TestParamInfo<ImaginaryCase>& info) { return info.param.what; });

struct OmegaCase {
  const char* what;
  double omega;
};

class QuadSkipTest : public testing::TestWithParam<OmegaCase> {};

// A skipped quadratic leaves the polynomial as it was, degree included. Two calls must give two
// messages, so the report may not be limited to the first use of a factor.
TEST_P(QuadSkipTest, OmegaNotAboveBoundIsSkippedWithMessageEachTime) {
  std::ostringstream out;
  for (int kind : {kNumQuad, kDenQuad}) {
    Factor quad(kind, {0.5, GetParam().omega});
    Polynomial poly{3.0, 2.0};
    // Empties the stream, so that the second kind is not compared with the first kind's messages
    // as well.
    out.str("");
    quad.accumulate(poly, out);
    quad.accumulate(poly, out);
    EXPECT_EQ(out.str(), std::string(kSkipMessage) + kSkipMessage);
    EXPECT_EQ(poly, (Polynomial{3.0, 2.0}));
  }
}

// Here the bound itself is refused, unlike the bound on imaginary parts, where an equal value
// already counts as a pair.
INSTANTIATE_TEST_SUITE_P(Boundaries, QuadSkipTest,
                         testing::Values(OmegaCase{"zero", 0.0}, OmegaCase{"negative", -2.0},
                                         OmegaCase{"at_bound", std::pow(10.0, -306.0)}),
                         [](const testing::TestParamInfo<OmegaCase>& info) {
                           return info.param.what;
                         });

// Just the silence and the three coefficients are checked, not their values: 1 / omega^2 for
// 1e-300 is beyond the range of a double.
TEST(FactorTest, QuadWithTinyPositiveOmegaIsAccepted) {
  std::ostringstream out;
  Polynomial poly{1.0};
  Factor(kDenQuad, {0.5, 1e-300}).accumulate(poly, out);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(poly.size(), 3u);
}

// The reversal belongs to construction from written values. A copy or an assignment must take the
// stored order over as it is, since a second reversal would give {1, 2, 3} and swap the constant
// term with the highest power.
TEST(FactorTest, PolynomialKeepsAscendingOrderThroughCopyAndAssignment) {
  std::ostringstream out;
  for (int kind : {kNumPoly, kDenPoly}) {
    Factor original(kind, {1.0, 2.0, 3.0});
    EXPECT_EQ(original.values, (std::vector<double>{3.0, 2.0, 1.0}));

    Factor copy(original);
    EXPECT_EQ(copy.kind, kind);
    EXPECT_EQ(copy.values, (std::vector<double>{3.0, 2.0, 1.0}));

    // The target starts with another kind and a single value, so the assignment has to replace
    // both the kind and the number of values.
    Factor assigned(kConstant, {7.0});
    assigned = original;
    EXPECT_EQ(assigned.kind, kind);
    EXPECT_EQ(assigned.values, (std::vector<double>{3.0, 2.0, 1.0}));

    Polynomial poly{1.0};
    assigned.accumulate(poly, out);
    EXPECT_EQ(poly, (Polynomial{3.0, 2.0, 1.0}));
  }
}

TEST(FactorTest, OtherKindsKeepTheGivenOrder) {
  EXPECT_EQ(Factor(kPole, {-1.0, 2.0}).values, (std::vector<double>{-1.0, 2.0}));
  EXPECT_EQ(Factor(kNumQuad, {0.7, 10.0}).values, (std::vector<double>{0.7, 10.0}));
}

// Two poles at different places compare equal, so this operator cannot be used to find a
// particular root or to detect duplicates.
TEST(FactorTest, EqualityComparesKindOnly) {
  EXPECT_TRUE(Factor(kPole, {-1.0, 0.0}) == Factor(kPole, {-5.0, 3.0}));
  EXPECT_FALSE(Factor(kPole, {-1.0, 0.0}) == Factor(kZero, {-1.0, 0.0}));
}

struct TextCase {
  const char* what;
  int kind;
  std::vector<double> given;
  const char* text;
};

class FactorTextTest : public testing::TestWithParam<TextCase> {};

// Coefficients are printed in the order written although they are stored reversed: {0, -1.5}
// prints as "0  -1.5". show must write the same text as getString returns, line end included.
TEST_P(FactorTextTest, PrintsLabelAndValuesAsWritten) {
  std::ostringstream out;
  const TextCase& c = GetParam();
  Factor aFactor(c.kind, c.given);
  EXPECT_EQ(aFactor.getString(), c.text);
  aFactor.show(out);
  EXPECT_EQ(out.str(), c.text);
}

// Values appear with six significant digits, so 1234567 becomes 1.23457e+06. An integrator has no
// values and is printed without the colon.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, FactorTextTest,
    testing::Values(TextCase{"zero", kZero, {-2.0, 0.0}, "   Zero:  -2  0\n"},
                    TextCase{"num_poly", kNumPoly, {1.0, 2.0, 3.0}, "   NumPoly:  1  2  3\n"},
                    TextCase{"constant", kConstant, {3.14159265}, "   Constant:  3.14159\n"},
                    TextCase{"num_tau", kNumTau, {1e-7}, "   NumTau:  1e-07\n"},
                    TextCase{"num_quad", kNumQuad, {0.7, 10.0}, "   NumQuad:  0.7  10\n"},
                    TextCase{"pole", kPole, {-1.0, 2.5}, "   Pole:  -1  2.5\n"},
                    TextCase{"den_poly", kDenPoly, {0.0, -1.5}, "   DenPoly:  0  -1.5\n"},
                    TextCase{"integrator", kIntegrator, {}, "   Integrator\n"},
                    TextCase{"den_tau", kDenTau, {1234567.0}, "   DenTau:  1.23457e+06\n"},
                    TextCase{"den_quad", kDenQuad, {0.2, 5.0}, "   DenQuad:  0.2  5\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.what; });

// Ten long coefficients make a text of 161 characters, and every one of them must be present up to
// the line end.
TEST(FactorTest, LongTextIsNotCut) {
  std::vector<double> given(10, -1.23456789e-100);
  given[0] = 9.87654321e+100;
  std::string expected = "   DenPoly:  9.87654e+100";
  for (int i = 1; i < 10; ++i) expected += "  -1.23457e-100";
  expected += "\n";
  EXPECT_GT(expected.size(), 128u);
  EXPECT_EQ(Factor(kDenPoly, given).getString(), expected);
}

}  // namespace
