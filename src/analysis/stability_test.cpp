#include "analysis/stability.h"

#include <gtest/gtest.h>

namespace {

using C = std::complex<double>;

// Tolerances as tight as exact eigenvalues allow.
constexpr double kCluster = 1e-9;
constexpr double kRank = 1e-12;

Eigen::MatrixXd m(int n, std::initializer_list<double> rowWise) {
  Eigen::MatrixXd result(n, n);
  auto it = rowWise.begin();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) result(i, j) = *it++;
  return result;
}

TEST(Eigenvalues, ComplexPairsComeTogetherPositiveImaginaryPartFirst) {
  // s^2 + 2s + 5: -1 +- 2j.
  auto values = eigenvalues(m(2, {0, 1, -5, -2}));
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 2u);
  EXPECT_NEAR(std::abs((*values)[0] - C(-1, 2)), 0.0, 1e-12);
  EXPECT_EQ((*values)[1], std::conj((*values)[0]));
  EXPECT_TRUE(eigenvalues(Eigen::MatrixXd(0, 0))->empty());
  EXPECT_FALSE(eigenvalues(m(1, {std::nan("")})));
}

TEST(Stability, FromTheEigenvaluesAndTheEigenvectors) {
  struct Case {
    Eigen::MatrixXd a;
    std::vector<C> eigenvalues;
    Stability stability;
  };
  const Case cases[] = {
      {m(2, {-1, 0, 0, -2}), {-1.0, -2.0}, Stability::kStable},
      {m(2, {1, 0, 0, -2}), {1.0, -2.0}, Stability::kUnstable},
      // One integrator, and two side by side, each with its own eigenvector.
      {m(2, {0, 0, 0, -1}), {0.0, -1.0}, Stability::kMarginal},
      {m(2, {0, 0, 0, 0}), {0.0, 0.0}, Stability::kMarginal},
      // Two integrators in a row: a Jordan block, x grows like t.
      {m(2, {0, 1, 0, 0}), {0.0, 0.0}, Stability::kUnstable},
      {m(2, {0, 2, -2, 0}), {C(0, 2), C(0, -2)}, Stability::kMarginal},
      {m(4, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 0, 2, 0, 0, -2, 0}),
       {C(0, 2), C(0, -2), C(0, 2), C(0, -2)},
       Stability::kMarginal},
      {m(4, {0, 2, 1, 0, -2, 0, 0, 1, 0, 0, 0, 2, 0, 0, -2, 0}),
       {C(0, 2), C(0, -2), C(0, 2), C(0, -2)},
       Stability::kUnstable},
      {Eigen::MatrixXd(0, 0), {}, Stability::kStable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify(c.a, c.eigenvalues, kCluster, kRank), c.stability) << c.a;
  }
}

TEST(Stability, Names) {
  EXPECT_STREQ(stabilityName(Stability::kStable), "stable");
  EXPECT_STREQ(stabilityName(Stability::kMarginal), "marginal");
  EXPECT_STREQ(stabilityName(Stability::kUnstable), "unstable");
}

}  // namespace
