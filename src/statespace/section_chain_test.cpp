/*
 * Checks the chain's state equations against the sections they come from. The parameterised plans
 * run through two tests: one compares C (sI - A)^-1 B + D with the product of the sections at
 * complex points, the other bounds the entries of A and B by each section's size. Separate tests
 * pin one small model entry by entry and the detection of overflow. The matrices are compared in
 * dense form, built by a helper that also rejects repeated positions.
 */
#include "statespace/section_chain.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <complex>
#include <vector>

#include "testing/test_name.h"

namespace {

using Complex = std::complex<double>;

Section section(double size, Polynomial den, Polynomial num) {
  return Section{size, std::move(den), std::move(num)};
}

struct Dense {
  Eigen::MatrixXd A, B, C, D;
};

Dense dense(const ChainModel& m) {
  Dense d{Eigen::MatrixXd::Zero(m.states, m.states), Eigen::MatrixXd::Zero(m.states, 1),
          Eigen::MatrixXd::Zero(1, m.states), Eigen::MatrixXd::Constant(1, 1, m.D)};
  Eigen::MatrixXi count = Eigen::MatrixXi::Zero(m.states, m.states);
  for (const auto& t : m.A) {
    d.A(t.row(), t.col()) = t.value();
    // Assignment would hide a repeated position by keeping the last value, whereas building a
    // sparse matrix from the triplets would add them up; the count catches it.
    EXPECT_EQ(++count(t.row(), t.col()), 1) << "placed twice: " << t.row() << ", " << t.col();
  }
  for (const auto& [state, value] : m.B) d.B(state, 0) = value;
  for (const auto& [state, value] : m.C) d.C(0, state) = value;
  return d;
}

Complex evaluate(const Polynomial& p, Complex x) {
  Complex sum = 0.0;
  // Horner's rule from the highest coefficient down: {1, 0.5, 1} at x = 2 gives 1, 2.5, 6. The
  // index runs one ahead because a size_t cannot go below 0.
  for (size_t j = p.size(); j > 0; --j) sum = sum * x + p[j - 1];
  return sum;
}

struct ChainCase {
  const char* what;
  SectionPlan plan;
};

class Chain : public testing::TestWithParam<ChainCase> {};

TEST_P(Chain, RealisesTheProductOfItsSections) {
  const SectionPlan& plan = GetParam().plan;
  const ChainModel model = chainModel(plan);
  ASSERT_TRUE(model.finite());
  const Dense m = dense(model);
  // None of these points is a pole of a plan below, so sI - A is invertible at each of them.
  for (Complex s : {Complex(0.2, 0.9), Complex(-3, 40), Complex(0, 1e3), Complex(0.5, -7)}) {
    Complex expected = plan.gain;
    for (const Section& sec : plan.sections)
      expected *= evaluate(sec.num, s / sec.size) / evaluate(sec.den, s / sec.size);
    const Eigen::MatrixXcd sI_a =
        s * Eigen::MatrixXcd::Identity(model.states, model.states) - m.A.cast<Complex>();
    // Eigen's LU of an empty matrix fails an assertion.
    const Complex written =
        model.states == 0
            ? Complex(model.D)
            : (m.D.cast<Complex>() +
               m.C.cast<Complex>() * sI_a.fullPivLu().solve(m.B.cast<Complex>()))(0, 0);
    EXPECT_LE(std::abs(written - expected), 1e-13 * std::abs(expected)) << "s = " << s;
  }
}

TEST_P(Chain, NoEntryOfASectionExceedsTwiceItsSize) {
  const SectionPlan& plan = GetParam().plan;
  const Dense m = dense(chainModel(plan));
  // Advances by each section's order, just as chainModel numbers the states. A plan without
  // sections skips the loop, and with it maxCoeff, which Eigen does not allow on an empty matrix.
  int first = 0;
  for (const Section& sec : plan.sections) {
    const int order = static_cast<int>(sec.den.size()) - 1;
    // The section's rows, its own states and its coupling to those before.
    EXPECT_LE(m.A.middleRows(first, order).cwiseAbs().maxCoeff(), 2.0 * sec.size) << first;
    // The entry is w times the feedthrough of the sections before, whose leading numerator
    // coefficients are at most 1 in these plans.
    EXPECT_LE(m.B.middleRows(first, order).cwiseAbs().maxCoeff(), sec.size) << first;
    first += order;
  }
}

// The plans vary what the recursion treats differently: zero and non-zero feedthrough, orders 1 to
// 3, and no section at all. The section of degree three is (x + 1/3)^3 in x = s/w, so with w = 3
// it has a triple pole at s = -1.
INSTANTIATE_TEST_SUITE_P(
    Plans, Chain,
    testing::Values(
        ChainCase{"one first-order section", {2.5, {section(3, {1, 1}, {1, 0})}}},
        ChainCase{"strictly proper sections in series",
                  {4, {section(1, {-1, 1}, {1, 0}), section(1e3, {0.49, 0.7, 1}, {1, 0, 0})}}},
        ChainCase{"feedthrough carries earlier states to the output and to later sections",
                  {-2,
                   {section(10, {1, 1}, {0.25, 1}), section(2, {0.5, 0.3, 1}, {1, -0.5, 0.75}),
                    section(1e5, {1, 1}, {1, 0})}}},
        ChainCase{"a section of degree three",
                  {1, {section(3, {1.0 / 27, 1.0 / 3, 1, 1}, {0.5, 1, 0, 0})}}},
        ChainCase{"a block without sections", {7, {}}}),
    [](const testing::TestParamInfo<ChainCase>& info) {
      // googletest accepts only letters, digits and underscores in these names, so the description
      // cannot be used as it stands.
      return zorvante_testing::testName(info.param.what);
    });

TEST(Chain, OrdersStatesSectionBySection) {
  // 1/(s+1) then 1/(s^2 + 2s + 4) at w = 2: the second's states are 2 and 3.
  const ChainModel model =
      chainModel({1, {section(1, {1, 1}, {1, 0}), section(2, {1, 0.5, 1}, {1, 0, 0})}});
  const Dense m = dense(model);
  Eigen::MatrixXd A(3, 3);
  // The last row is w = 2 times the section's input, which is the first state, less 2 * 1 and 2 *
  // 0.5 times its own states: 2, -2, -1. The row above it holds just the link w to the next state.
  A << -1, 0, 0, 0, 0, 2, 2, -2, -1;
  EXPECT_EQ(m.A, A);
  // The first section has no feedthrough, so the input does not reach the second one directly.
  EXPECT_EQ(m.B, (Eigen::MatrixXd(3, 1) << 1, 0, 0).finished());
  EXPECT_EQ(m.C, (Eigen::MatrixXd(1, 3) << 0, 1, 0).finished());
  EXPECT_EQ(model.D, 0.0);
}

TEST(Chain, TellsNumbersOutOfRange) {
  // The gain times the output row's -1e10 overflows.
  EXPECT_FALSE(chainModel({1e300, {section(1, {1, 1}, {1, 1e10})}}).finite());
  // Here the output row's entry is 1 - 1 * 1 = 0 and D is 1e300, still a double.
  EXPECT_TRUE(chainModel({1e300, {section(1, {1, 1}, {1, 1})}}).finite());
}

}  // namespace
