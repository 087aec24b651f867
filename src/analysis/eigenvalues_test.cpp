#include "analysis/eigenvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using C = std::complex<double>;

// The controllable canonical form of the monic polynomial with these roots.
Eigen::MatrixXd companionOf(const std::vector<C>& roots) {
  std::vector<C> coefficients = {1.0};
  for (const C& r : roots) {
    std::vector<C> next(coefficients.size() + 1, 0.0);
    for (size_t i = 0; i < coefficients.size(); ++i) {
      next[i] += coefficients[i];
      next[i + 1] -= r * coefficients[i];
    }
    coefficients = next;
  }
  const int n = static_cast<int>(roots.size());
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
  for (int k = 0; k + 1 < n; ++k) a(k, k + 1) = 1.0;
  for (int k = 0; k < n; ++k) a(n - 1, k) = -coefficients[n - k].real();
  return a;
}

// Each exact root within the error of the computed eigenvalue nearest to it.
void expectWithinErrors(const std::vector<C>& roots, const char* name) {
  auto values = eigenvaluesWithErrors(companionOf(roots));
  ASSERT_TRUE(values) << name;
  ASSERT_EQ(values->size(), roots.size()) << name;
  for (const C& r : roots) {
    const Eigenvalue* nearest = &(*values)[0];
    for (const Eigenvalue& e : *values) {
      if (std::abs(e.value - r) < std::abs(nearest->value - r)) nearest = &e;
    }
    EXPECT_LE(std::abs(nearest->value - r), nearest->error)
        << name << ": root " << r << " computed " << nearest->value;
  }
}

TEST(EigenvaluesWithErrors, BoundTheirOwnErrors) {
  expectWithinErrors({-1.0, -2.0, -3.0}, "small integers");
  // A slow pole beside fast ones: the companion form holds 1e15 beside 1.
  expectWithinErrors({-0.05, -1e3, -3e3, -1e4, C(-700, 714), C(-700, -714)}, "stiff");
  expectWithinErrors({0.05, C(-0.01, 37), C(-0.01, -37), -1e4}, "lightly damped");
  // A triple root splits by the cube root of the rounding; its errors say so.
  expectWithinErrors({-2.0, -2.0, -2.0, -5.0}, "triple root");
  expectWithinErrors(
      {C(-700, 714), C(-700, -714), C(-700, 714), C(-700, -714), C(-700, 714), C(-700, -714)},
      "three equal stages");
}

TEST(EigenvaluesWithErrors, ExactlyRepeatedOnesAreExact) {
  // Two integrators in a row: LAPACK gives 0 twice exactly, with no first
  // order bound at all; the error is the rounding of a.
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(3, 3);
  a(0, 1) = 1.0;
  a(2, 2) = -4.0;
  a(1, 2) = 3.0;
  auto values = eigenvaluesWithErrors(a);
  ASSERT_TRUE(values);
  int zeros = 0;
  for (const Eigenvalue& e : *values) {
    if (e.value != 0.0) continue;
    ++zeros;
    EXPECT_LE(e.error, 1e-13);
  }
  EXPECT_EQ(zeros, 2);
}

TEST(EigenvaluesWithErrors, NoneForValuesThatAreNotFinite) {
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(2, 2);
  a(1, 0) = INFINITY;
  EXPECT_FALSE(eigenvaluesWithErrors(a));
  EXPECT_TRUE(eigenvaluesWithErrors(Eigen::MatrixXd(0, 0))->empty());
}

}  // namespace
