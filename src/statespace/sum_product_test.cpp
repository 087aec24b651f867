#include "statespace/sum_product.h"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the closed system computed before: a copy of A and Eigen's product.
Eigen::MatrixXd eigenSum(const Eigen::MatrixXd& A, const Eigen::MatrixXd& L,
                         const Eigen::MatrixXd& R) {
  Eigen::MatrixXd sum = A;
  sum.noalias() += L * R;
  return sum;
}

// Empty when the two agree bit for bit, -0 and NaN included.
std::string bitDifference(const Eigen::MatrixXd& got, const Eigen::MatrixXd& want) {
  if (got.rows() != want.rows() || got.cols() != want.cols()) return "sizes differ";
  for (Eigen::Index j = 0; j < got.cols(); ++j) {
    for (Eigen::Index i = 0; i < got.rows(); ++i) {
      if (std::memcmp(&got(i, j), &want(i, j), sizeof(double)) != 0) {
        std::ostringstream out;
        out << "element (" << i << ", " << j << "): " << got(i, j) << " against " << want(i, j);
        return out.str();
      }
    }
  }
  return "";
}

// Values that put the sum's corners to work: signed zeros, products that
// underflow to zero or overflow to infinity, and plain numbers.
double corner(std::mt19937& random) {
  static const double kValues[] = {0.0,   -0.0,   1.0,    -1.0, 0.5, -2.5, 3.0,     1e-200, -1e-200,
                                   1e200, -1e200, 7e-310, -1.0, 0.0, -0.0, 1.0 / 3, 2.0};
  std::uniform_int_distribution<size_t> pick(0, std::size(kValues) - 1);
  std::uniform_real_distribution<double> plain(-4.0, 4.0);
  return random() % 3 == 0 ? plain(random) : kValues[pick(random)];
}

struct Shape {
  Eigen::Index n;   // A is n x n
  Eigen::Index Nb;  // L is n x Nb, R is Nb x n
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.n << " states, " << shape.Nb << " blocks";
}

// A, L and R as the closed system has them: every column of R holds its
// block's coefficient, or nothing.
void makeOperands(const Shape& shape, std::mt19937& random, Eigen::MatrixXd& A, Eigen::MatrixXd& L,
                  Eigen::MatrixXd& R) {
  A.resize(shape.n, shape.n);
  L.resize(shape.n, shape.Nb);
  R = Eigen::MatrixXd::Zero(shape.Nb, shape.n);
  for (Eigen::Index k = 0; k < A.size(); ++k) A.data()[k] = corner(random);
  for (Eigen::Index k = 0; k < L.size(); ++k) L.data()[k] = corner(random);
  std::uniform_int_distribution<Eigen::Index> row(0, shape.Nb - 1);
  for (Eigen::Index j = 0; j < shape.n; ++j) R(row(random), j) = corner(random);
}

class SumWithProduct : public testing::TestWithParam<Shape> {};

TEST_P(SumWithProduct, MatchesEigenBitForBit) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 50; ++trial) {
    Eigen::MatrixXd A, L, R, sum;
    makeOperands(GetParam(), random, A, L, R);
    // Overflow makes some L*R infinite, never an operand.
    if (!L.allFinite() || !R.allFinite()) continue;
    sumWithProduct(A, L, R, sum);
    ASSERT_EQ(bitDifference(sum, eigenSum(A, L, R)), "") << "trial " << trial;
  }
}

// From the size where Eigen multiplies blockwise, up to the largest diagram.
INSTANTIATE_TEST_SUITE_P(Shapes, SumWithProduct,
                         testing::Values(Shape{9, 2}, Shape{10, 1}, Shape{17, 8}, Shape{64, 3},
                                         Shape{90, 6}, Shape{540, 6}, Shape{3, 2}, Shape{1, 1}));

TEST(SumWithProductPath, OnePassOnlyWhereItAgreesWithEigen) {
  std::mt19937 random(7);
  Eigen::MatrixXd A, L, R, sum;
  makeOperands({90, 6}, random, A, L, R);
  L = L.unaryExpr([](double v) { return std::isfinite(v) ? v : 1.0; });
  R = R.unaryExpr([](double v) { return std::isfinite(v) ? v : 1.0; });
  EXPECT_TRUE(sumWithProduct(A, L, R, sum));

  struct Case {
    const char* what;
    Eigen::MatrixXd A, L, R;
  };
  Eigen::MatrixXd twoEntries = R;
  twoEntries.col(5).setConstant(2.0);
  Eigen::MatrixXd infiniteL = L;
  infiniteL(3, 1) = std::numeric_limits<double>::infinity();
  Eigen::MatrixXd nanR = R;
  nanR(2, 7) = std::numeric_limits<double>::quiet_NaN();
  makeOperands({4, 2}, random, A, L, R);
  const Eigen::MatrixXd smallA = A, smallL = L, smallR = R;
  makeOperands({90, 6}, random, A, L, R);
  const Case fallbacks[] = {
      {"a column of R with two entries", A, L, twoEntries},
      {"an infinite L", A, infiniteL, R},
      {"a NaN in R", A, L, nanR},
      {"a product Eigen sums coefficient by coefficient", smallA, smallL, smallR},
      {"no blocks", Eigen::MatrixXd::Ones(30, 30), Eigen::MatrixXd(30, 0), Eigen::MatrixXd(0, 30)},
  };
  for (const Case& c : fallbacks) {
    EXPECT_FALSE(sumWithProduct(c.A, c.L, c.R, sum)) << c.what;
    EXPECT_EQ(bitDifference(sum, eigenSum(c.A, c.L, c.R)), "") << c.what;
  }
}

}  // namespace
