/*
 * Checks the sparse regularity test against regularInverse, and the norms behind it against dense
 * inverses. Each matrix of the table carries one expected verdict that both paths must give, so
 * they cannot drift apart or go wrong together unnoticed. The later tests compare inverseOneNorm
 * and oneNorm with values computed densely.
 */
#include "statespace/sparse_inverse.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <vector>

#include "statespace/inverse.h"
#include "testing/test_name.h"

namespace {

// Takes the elements row by row, and their number must be a perfect square: 9 values give a 3 x 3
// matrix.
Eigen::MatrixXd square(const std::vector<double>& byRows) {
  const auto n = static_cast<Eigen::Index>(std::lround(std::sqrt(byRows.size())));
  Eigen::MatrixXd m(n, n);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < n; ++j) m(i, j) = byRows[i * n + j];
  return m;
}

// The sparse rule: a factorisation without a zero pivot, then the condition
// from the exact 1-norms.
bool sparseRegular(const Eigen::MatrixXd& dense) {
  // With both thresholds at 0 only exact zeros are dropped, so even an element of 1e-200 stays in
  // the pattern.
  const SparseMatrix X = dense.sparseView(0.0, 0.0);
  const auto lu = factorSparse(X);
  // A null factorisation ends the test here, before lu is dereferenced.
  return lu && regularCondition(1.0 / (oneNorm(X) * inverseOneNorm(*lu, X.rows())));
}

struct Case {
  const char* what;
  Eigen::MatrixXd X;
  bool regular;
};

class SameVerdict : public testing::TestWithParam<Case> {};

TEST_P(SameVerdict, AsTheDenseInverse) {
  EXPECT_EQ(sparseRegular(GetParam().X), GetParam().regular);
  EXPECT_EQ(regularInverse(GetParam().X).has_value(), GetParam().regular);
}

// The identity of size n, at least 2, with its last two rows and columns replaced by a, b; c, d.
Eigen::MatrixXd withCorner(Eigen::Index n, double a, double b, double c, double d) {
  Eigen::MatrixXd X = Eigen::MatrixXd::Identity(n, n);
  X.bottomRightCorner(2, 2) << a, b, c, d;
  return X;
}

// In the corner 1, 1; 1, 1 + 2^-52 elimination leaves the pivot 2^-52, which is not zero. The
// norms are about 2 and 2^53, so rcond is about 2^-54 and 1 + rcond rounds to 1.
const double kNextAboveOne = 1.0 + std::ldexp(1.0, -52);

// The corner with 2^-50 lies just on the regular side: its norms are about 2 and 2^51, so rcond is
// about 2^-52 and 1 + rcond still differs from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameVerdict,
    testing::Values(
        Case{"a zero row and column among non-zero ones", square({1, 0, 0, 0, 0, 0, 0, 0, 1}),
             false},
        Case{"a zero row", square({2, 1, 0, 0, 0, 0, 1, 3, 1}), false},
        Case{"a zero column", square({2, 0, 1, 1, 0, 3, 0, 0, 1}), false},
        Case{"a zero column first", square({0, 1, 0, 0, 0, 1, 0, 0, 0}), false},
        Case{"rows in proportion", square({1, 2, 2, 4}), false},
        Case{"summers passing a signal round", square({1, 0, 0, 0, 1, -1, 0, -1, 1}), false},
        Case{"non-zero pivots, singular to working precision", square({1, 1, 1, kNextAboveOne}),
             false},
        Case{"all zero", square({0, 0, 0, 0}), false},
        Case{"a web that stepwise elimination cannot take", square({1, -1, 0, 0, 1, -1, -1, -1, 1}),
             true},
        Case{"nearly singular, within precision", withCorner(2, 1, 1, 1, 1 + std::ldexp(1.0, -40)),
             true},
        Case{"a pivot too small for a rank threshold",
             withCorner(8, 1, 1, 1, 1 + std::ldexp(1.0, -50)), true},
        Case{"tiny but well conditioned", 1e-200 * Eigen::MatrixXd::Identity(3, 3), true}),
    [](const testing::TestParamInfo<Case>& info) {
      // Tests are named after their descriptions, so each description in the table must be
      // different.
      return zorvante_testing::testName(info.param.what);
    });

// A banded matrix wider than one group of columns solved at once.
Eigen::MatrixXd banded(Eigen::Index n) {
  Eigen::MatrixXd X = Eigen::MatrixXd::Zero(n, n);
  for (Eigen::Index i = 0; i < n; ++i) {
    X(i, i) = 3.0 + (i % 5);
    if (i > 0) X(i, i - 1) = -1.0 - (i % 3);
    if (i + 7 < n) X(i, i + 7) = 0.5;
  }
  return X;
}

TEST(InverseOneNorm, IsTheNormOfTheActualInverse) {
  // 133 columns: two full groups of 64 and a last one of 5, so the narrower final group is covered
  // too.
  const Eigen::Index n = 2 * kColumnsAtOnce + 5;
  const Eigen::MatrixXd X = banded(n);
  const auto lu = factorSparse(X.sparseView());
  ASSERT_TRUE(lu);
  const Eigen::MatrixXd inverse = X.inverse();
  EXPECT_NEAR(inverseOneNorm(*lu, n), oneNorm(inverse), 1e-12 * oneNorm(inverse));
  // The leading block alone.
  const Eigen::Index count = kColumnsAtOnce + 3;
  // 67 columns end inside the second group, and the rows below the block must not count towards
  // the norm.
  EXPECT_NEAR(inverseOneNorm(*lu, count), oneNorm(inverse.topLeftCorner(count, count)),
              1e-12 * oneNorm(inverse));
}

TEST(OneNorm, LargestColumnSumOrInfinity) {
  // The column sums are 5, 3 and 0.
  const Eigen::MatrixXd X = square({1, -2, 0, -4, 1, 0, 0, 0, 0});
  EXPECT_EQ(oneNorm(X), 5.0);
  EXPECT_EQ(oneNorm(SparseMatrix(X.sparseView())), 5.0);
  const double infinity = std::numeric_limits<double>::infinity();
  for (double bad : {infinity, std::numeric_limits<double>::quiet_NaN()}) {
    Eigen::MatrixXd Y = X;
    // The bad element goes into the last column, after a norm of 5 has been found, so a NaN that
    // lost the comparison with it would show.
    Y(2, 2) = bad;
    EXPECT_EQ(oneNorm(Y), infinity);
    EXPECT_EQ(oneNorm(SparseMatrix(Y.sparseView())), infinity);
  }
}

}  // namespace
