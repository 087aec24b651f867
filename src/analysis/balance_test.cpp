#include "analysis/balance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The companion form of (s + 1000)^3 and its input and output: elements
// from 1 to 1e9.
StateSpace stiff() {
  StateSpace s{Eigen::MatrixXd::Zero(3, 3), Eigen::MatrixXd::Zero(3, 1),
               Eigen::MatrixXd::Zero(1, 3), Eigen::MatrixXd::Zero(1, 1)};
  s.a(0, 1) = 1.0;
  s.a(1, 2) = 1.0;
  s.a(2, 0) = -1e9;
  s.a(2, 1) = -3e6;
  s.a(2, 2) = -3e3;
  s.b(2, 0) = 1e9;
  s.c(0, 0) = 1.0;
  return s;
}

bool powerOfTwo(double x) {
  int exponent = 0;
  return std::frexp(x, &exponent) == 0.5;
}

TEST(Balanced, ScalesByPowersOfTwoExactly) {
  const StateSpace s = stiff();
  Result<BalancedSystem> even = balanced(s);
  ASSERT_TRUE(even.ok()) << even.error();
  const Eigen::VectorXd& scale = even->scale;
  ASSERT_EQ(scale.size(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(powerOfTwo(scale(k))) << scale(k);
  // inv(S) a S, inv(S) b, c S, element for element and without rounding.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(even->system.a(i, j), s.a(i, j) * scale(j) / scale(i));
    EXPECT_EQ(even->system.b(i, 0), s.b(i, 0) / scale(i));
    EXPECT_EQ(even->system.c(0, i), s.c(0, i) * scale(i));
  }
  EXPECT_EQ(even->system.d, s.d);
  // And it does even the rows out: the norm falls by orders of magnitude.
  EXPECT_LT(even->system.a.norm(), 1e-3 * s.a.norm());
}

TEST(Balanced, AMatrixAloneAndEmptySystems) {
  Result<Eigen::MatrixXd> a = balancedMatrix(stiff().a);
  ASSERT_TRUE(a.ok());
  EXPECT_LT(a->norm(), 1e-3 * stiff().a.norm());
  const StateSpace none{Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 1), Eigen::MatrixXd(1, 0),
                        Eigen::MatrixXd::Ones(1, 1)};
  Result<BalancedSystem> even = balanced(none);
  ASSERT_TRUE(even.ok());
  EXPECT_EQ(even->scale.size(), 0);
  // No inputs or outputs: a balanced alone.
  const StateSpace closed{stiff().a, Eigen::MatrixXd(3, 0), Eigen::MatrixXd(0, 3),
                          Eigen::MatrixXd(0, 0)};
  ASSERT_TRUE(balanced(closed).ok());
}

}  // namespace
