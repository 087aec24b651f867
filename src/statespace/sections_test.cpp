/*
 * Checks how a block's factors are planned as sections. Each table case runs through three tests:
 * the pairing, merging and order with the expected degrees and sizes, the transfer function
 * against the factors evaluated directly, and the scaling of the coefficients. The second holds
 * whatever grouping is chosen, so it catches a wrong gain or product that the first would pass
 * over. Separate tests cover a size out of range and polynomialSize by itself.
 */
#include "statespace/sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "testing/signal_solution.h"
#include "testing/test_name.h"

namespace {

using zorvante_testing::Complex;

Complex evaluate(const Polynomial& p, Complex x) {
  Complex sum = 0.0;
  for (size_t j = p.size(); j > 0; --j) sum = sum * x + p[j - 1];
  return sum;
}

// gain * the product of the sections, each N(s/w)/D(s/w).
Complex planAt(const SectionPlan& plan, Complex s) {
  // Starts from the gain, which also carries the factors of degree 0 and what scaling took out of
  // each numerator; a plan without sections is the gain alone.
  Complex value = plan.gain;
  for (const Section& section : plan.sections)
    value *= evaluate(section.num, s / section.size) / evaluate(section.den, s / section.size);
  return value;
}

// The factors' own transfer function, each factor evaluated at s.
Complex factorsAt(const std::vector<Factor>& factors, Complex s) {
  // Kinds up to kNumQuad count as numerators, the same comparison planSections makes, so both
  // sides split the factors alike.
  Complex num = 1.0, den = 1.0;
  for (const Factor& f : factors)
    (f.kind <= kNumQuad ? num : den) *= zorvante_testing::evaluateFactor(f, s);
  return num / den;
}

// The numerator is padded with zeros to the denominator's length, so its degree has to be read
// from the last coefficient that is not zero.
int numeratorDegree(const Section& section) {
  int degree = static_cast<int>(section.num.size()) - 1;
  while (degree > 0 && section.num[degree] == 0.0) --degree;
  return degree;
}

// The three lists run in parallel, one entry per section of the finished plan, after merging and
// sorting. An empty `sizes` leaves the sizes unchecked.
struct PlanCase {
  const char* what;
  std::vector<Factor> factors;
  std::vector<int> degrees;     // of the sections, in series order
  std::vector<int> numerators;  // the numerator degree of each
  std::vector<double> sizes;    // w of each, when checked
};

// A non-zero b makes a complex pair, a factor of degree 2: zero(-3, 4) is s^2 + 6s + 25.
Factor pole(double a, double b = 0.0) { return Factor(kPole, {a, b}); }
Factor zero(double a, double b = 0.0) { return Factor(kZero, {a, b}); }

class PlanSections : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanSections, PairsMergesAndOrdersAsDocumented) {
  const PlanCase& c = GetParam();
  const std::optional<SectionPlan> plan = planSections(c.factors);
  ASSERT_TRUE(plan);
  std::vector<int> degrees, numerators;
  std::vector<double> sizes;
  for (const Section& section : plan->sections) {
    degrees.push_back(static_cast<int>(section.den.size()) - 1);
    numerators.push_back(numeratorDegree(section));
    // An integrator's denominator has size 0, so its section falls back on the numerator's: with
    // zero(-4) that is 4.
    sizes.push_back(section.size);
  }
  EXPECT_EQ(degrees, c.degrees);
  EXPECT_EQ(numerators, c.numerators);
  if (!c.sizes.empty()) {
    // Stops here on a different length, since the loop below indexes both lists.
    ASSERT_EQ(sizes.size(), c.sizes.size());
    for (size_t k = 0; k < sizes.size(); ++k) EXPECT_DOUBLE_EQ(sizes[k], c.sizes[k]) << k;
  }
}

TEST_P(PlanSections, KeepsTheTransferFunction) {
  const PlanCase& c = GetParam();
  const std::optional<SectionPlan> plan = planSections(c.factors);
  ASSERT_TRUE(plan);
  // The points lie off the real axis with magnitudes from below 1 to 400, so both slow and fast
  // factors shape the value. The bound is relative because the values differ widely in magnitude.
  for (Complex s : {Complex(0.3, 0.7), Complex(-0.45, 2.1), Complex(0, 30), Complex(5, -400)}) {
    const Complex exact = factorsAt(c.factors, s);
    EXPECT_LE(std::abs(planAt(*plan, s) - exact), 1e-13 * std::abs(exact)) << "s = " << s;
  }
}

// The size w is the largest |p_j/p_d|^(1/(d-j)), so dividing p_j/p_d by w^(d-j) leaves at most 1.
// The numerator is divided by its own largest coefficient, which makes that one exactly 1.
TEST_P(PlanSections, ScalesEveryCoefficientToOne) {
  const std::optional<SectionPlan> plan = planSections(GetParam().factors);
  ASSERT_TRUE(plan);
  for (const Section& section : plan->sections) {
    EXPECT_EQ(section.den.back(), 1.0);
    EXPECT_EQ(section.num.size(), section.den.size());
    double largest = 0.0;
    for (double d : section.den) EXPECT_LE(std::fabs(d), 1.0);
    for (double n : section.num) largest = std::max(largest, std::fabs(n));
    EXPECT_EQ(largest, 1.0);
  }
}

// Two cases differ only in the zero pair. For zero(-6, 8), size 12, the quadratic factor of size
// 18 costs 2 ln(18/12) = 0.81, doubled to 1.62 as the pair fills it; adding the pole of size 1
// costs 0.81 + ln 12 = 3.30, so the quadratic is taken alone. For zero(-3, 4), size 6, it costs 2
// * 2 ln 3 = 4.39 alone but 2 ln 3 + ln 6 = 3.99 with the pole, where room is left over. The two
// merge into s^3 + 19s^2 + 118s + 100, of size 19.
INSTANTIATE_TEST_SUITE_P(
    Factors, PlanSections,
    testing::Values(
        PlanCase{"a zero goes to the pole of the nearest size",
                 {pole(-1), pole(-1000), zero(-900)},
                 {1, 1},
                 {0, 1},
                 {1, 1000}},
        PlanCase{"a third-degree numerator over three poles merges them",
                 {pole(-1), pole(-2), pole(-3), Factor(kNumPoly, {1, 2, 3, 4})},
                 {3},
                 {3},
                 {}},
        PlanCase{"a complex zero pair over real poles merges the first two",
                 {pole(-1), pole(-10), pole(-100), zero(-5, 5)},
                 {2, 1},
                 {2, 0},
                 {11, 100}},
        PlanCase{"a complex zero pair goes to the quadratic factor",
                 {pole(-1), Factor(kDenQuad, {0.9, 10}), zero(-6, 8)},
                 {1, 2},
                 {0, 2},
                 {1, 18}},
        PlanCase{"a zero pair filling a section far above it takes a pole more instead",
                 {pole(-1), Factor(kDenQuad, {0.9, 10}), zero(-3, 4)},
                 {3},
                 {2},
                 {19}},
        PlanCase{"a resonant section runs last",
                 {Factor(kDenQuad, {0.05, 10}), pole(-1)},
                 {1, 2},
                 {0, 0},
                 {1, 10}},
        PlanCase{"the less resonant of two runs first",
                 {Factor(kDenQuad, {0.05, 10}), Factor(kDenQuad, {0.3, 100})},
                 {2, 2},
                 {0, 0},
                 {100, 10}},
        PlanCase{"an integrator takes the size of its zero",
                 {Factor(kIntegrator, {}), zero(-4), Factor(kConstant, {3})},
                 {1},
                 {1},
                 {4}},
        PlanCase{"gains alone make no section",
                 {Factor(kConstant, {3}), Factor(kDenPoly, {2})},
                 {},
                 {},
                 {}},
        PlanCase{"a NUMTAU of zero is a gain", {Factor(kNumTau, {0}), pole(-2)}, {1}, {0}, {2}},
        PlanCase{"a DENPOLY is one section of its degree, sized by its coefficients",
                 {Factor(kDenPoly, {1, 3, 3, 1}), zero(-1), pole(-7)},
                 {3, 1},
                 {1, 0},
                 {3, 7}},
        PlanCase{"a zero pair far below a quadratic factor joins it with the pole nearer",
                 {pole(-1e5), pole(-5), Factor(kDenQuad, {0.9, 1e4}), zero(-3, 4), pole(-1e4)},
                 {1, 3, 1},
                 {0, 2, 0},
                 {1e5, 18005, 1e4}},
        PlanCase{"a quadratic factor of no frequency is left out",
                 {Factor(kDenQuad, {0.5, 0}), pole(-1)},
                 {1},
                 {0},
                 {1}},
        PlanCase{"biproper sections, leads other than 1",
                 {Factor(kDenTau, {0.001}), Factor(kNumTau, {0.5}), Factor(kDenPoly, {2, 6}),
                  Factor(kNumPoly, {3, 1})},
                 {1, 1},
                 {1, 1},
                 {1000, 3}},
        PlanCase{"twenty poles, in the order written",
                 {pole(-20), pole(-19), pole(-18), pole(-17), pole(-16), pole(-15), pole(-14),
                  pole(-13), pole(-12), pole(-11), pole(-10), pole(-9),  pole(-8),  pole(-7),
                  pole(-6),  pole(-5),  pole(-4),  pole(-3),  pole(-2),  pole(-1)},
                 std::vector<int>(20, 1),
                 std::vector<int>(20, 0),
                 {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}}),
    [](const testing::TestParamInfo<PlanCase>& info) {
      // The description is turned into a name googletest accepts, which allows no spaces or
      // punctuation.
      return zorvante_testing::testName(info.param.what);
    });

// The infinite size turns the scaled numerator into infinity over infinity, a NaN, so no largest
// coefficient is found and the whole plan is given up, although the other factor can be scaled.
TEST(PlanSections, OutOfRangeScalingIsRefused) {
  // 1/(1e-310 s + 1): the section's size 1e310 is not a double.
  EXPECT_FALSE(planSections({Factor(kDenTau, {1e-310}), Factor(kDenTau, {1e10})}));
}

struct SizeCase {
  Polynomial p;  // ascending
  double size;
};

TEST(PolynomialSize, BoundsTheRoots) {
  // The size bounds the roots and need not equal one: {1, 3, 3, 1} has all its roots at -1 but
  // size 3, from its s^2 coefficient. In {1e6, 1400, 1} the constant gives sqrt(1e6) = 1000 and
  // the middle coefficient 1400, which wins. Zero coefficients below the last are passed over, so
  // {0, 0, 5} gives 0.
  const SizeCase cases[] = {
      {{3, 1}, 3},    {{0, 1}, 0},        {{1e6, 1400, 1}, 1400}, {{6, 2}, 3},       {{4, 0, 1}, 2},
      {{0, 0, 5}, 0}, {{-8, 0, 0, 1}, 2}, {{1, 3, 3, 1}, 3},      {{2, 1e-3}, 2000},
  };
  for (const SizeCase& c : cases)
    EXPECT_DOUBLE_EQ(polynomialSize(c.p), c.size) << testing::PrintToString(c.p);
}

}  // namespace
