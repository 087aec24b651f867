#include "statespace/inverse.h"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <cmath>
#include <vector>

#include "testing/test_name.h"

namespace {

Eigen::MatrixXd square(const std::vector<double>& byRows) {
  const auto n = static_cast<Eigen::Index>(std::lround(std::sqrt(byRows.size())));
  Eigen::MatrixXd m(n, n);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < n; ++j) m(i, j) = byRows[i * n + j];
  return m;
}

struct Case {
  const char* what;
  std::vector<double> X;  // by rows
};

class SingularMatrix : public testing::TestWithParam<Case> {};

TEST_P(SingularMatrix, HasNoInverse) {
  EXPECT_FALSE(regularInverse(square(GetParam().X))) << GetParam().what;
}

// 1 + 2^-52, the double next above 1.
const double kNextAboveOne = 1.0 + std::ldexp(1.0, -52);

INSTANTIATE_TEST_SUITE_P(
    Cases, SingularMatrix,
    testing::Values(
        // A partially pivoted factorisation's condition estimate is 1 here.
        Case{"a zero row and column among non-zero ones", {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        Case{"a zero row", {2, 1, 0, 0, 0, 0, 1, 3, 1}},
        Case{"a zero column", {2, 0, 1, 1, 0, 3, 0, 0, 1}},
        Case{"a zero column first", {0, 1, 0, 0, 0, 1, 0, 0, 0}},
        Case{"rows in proportion", {1, 2, 2, 4}},
        Case{"summers passing a signal round: B = C, C = B", {1, 0, 0, 0, 1, -1, 0, -1, 1}},
        Case{"non-zero pivots, singular to working precision", {1, 1, 1, kNextAboveOne}},
        Case{"all zero", {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<Case>& info) {
      return zorvante_testing::testName(info.param.what);
    });

TEST(RegularInverse, InvertsWhatStepwiseEliminationCannot) {
  // The summers A = R + B, B = C, C = B + A: eliminating them one at a time
  // without pivoting divides by 1 - 1 on the way, yet M = I - Kzz is regular.
  const Eigen::MatrixXd M = square({1, -1, 0, 0, 1, -1, -1, -1, 1});
  const auto inverse = regularInverse(M);
  ASSERT_TRUE(inverse);
  EXPECT_EQ(*inverse, square({0, -1, -1, -1, -1, -1, -1, -2, -1}));
}

TEST(RegularInverse, NearlySingularButWithinPrecision) {
  const double delta = std::ldexp(1.0, -40);
  const Eigen::MatrixXd X = square({1, 1, 1, 1 + delta});
  const auto inverse = regularInverse(X);
  ASSERT_TRUE(inverse);
  const Eigen::MatrixXd exact = square({(1 + delta) / delta, -1 / delta, -1 / delta, 1 / delta});
  EXPECT_LE((*inverse - exact).norm(), 1e-3 * exact.norm());
}

TEST(RegularInverse, KeepsAPivotTooSmallForTheRank) {
  // The last pivot, 2^-50, lies below the rank threshold of an 8 x 8 matrix,
  // but the condition is still within precision (rcond about 2^-52).
  const double delta = std::ldexp(1.0, -50);
  Eigen::MatrixXd X = Eigen::MatrixXd::Identity(8, 8);
  X.bottomRightCorner(2, 2) << 1, 1, 1, 1 + delta;
  const auto inverse = regularInverse(X);
  ASSERT_TRUE(inverse);
  EXPECT_LE((X * *inverse - Eigen::MatrixXd::Identity(8, 8)).norm(), 1e-3);
}

TEST(RegularInverse, EmptyMatrixHasTheEmptyInverse) {
  const auto inverse = regularInverse(Eigen::MatrixXd(0, 0));
  ASSERT_TRUE(inverse);
  EXPECT_EQ(inverse->size(), 0);
}

TEST(ReciprocalCondition, OfTheOneNorms) {
  // The largest column sums: 3 for X, 3 for its inverse.
  const Eigen::MatrixXd X = square({1, 2, 0, 1});
  const Eigen::MatrixXd Xinv = square({1, -2, 0, 1});
  EXPECT_EQ(reciprocalCondition(X, Xinv), 1.0 / 9.0);
}

}  // namespace
