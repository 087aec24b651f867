#include "analysis/eigenvalues.h"

#include <gtest/gtest.h>

#include <Eigen/LU>
#include <algorithm>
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

// The state matrix of a loop's two integrators (G3.x1 and G1.x1) in series
// with a pole at -0.43, a pair of roots at -0.503 and 1.81, two fast poles
// and a pair at -3.86 +/- 1.54j, as the converter writes it: 0 is a double
// eigenvalue with one eigenvector.
Eigen::MatrixXd twoIntegratorsInALoop() {
  Eigen::MatrixXd a(9, 9);
  a << 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,  //
      0.0, -0.4298468455689238, -1.8269479584424069, -3.290059230961009, 0.0, 0.0, 0.0, 0.0,
      0.0,                                          //
      0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0,  //
      0.0, 0.0, 0.9117743274868517, 1.3083660723722288, 0.0, 0.0, -0.41391479403105264,
      -0.4023553955781474, 0.0,                     //
      0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0,  //
      -867.9497025219525, -715.1629767560125, 156.10003874236676, 281.1127547691912,
      -93.98623862249998, -22.322125517999996, 0.0, 0.0, 0.0,  //
      0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0,             //
      0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0,             //
      0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -17.245312277, -7.71146;
  return a;
}

// t j t^-1 for a fixed, well-conditioned t that mixes every state, so that
// rounding splits the multiple eigenvalues of j and no balancing isolates them.
Eigen::MatrixXd mixed(const Eigen::MatrixXd& j) {
  const Eigen::Index n = j.rows();
  Eigen::MatrixXd t = Eigen::MatrixXd::Identity(n, n);
  for (Eigen::Index r = 0; r < n; ++r) {
    for (Eigen::Index c = 0; c < n; ++c) t(r, c) += 0.3 * std::sin(1.0 + 3.0 * r + 7.0 * c);
  }
  return t * j * t.inverse();
}

// A Jordan block of `size` at `value` followed by the diagonal `others`.
Eigen::MatrixXd jordanBeside(double value, int size, const std::vector<double>& others) {
  const int n = size + static_cast<int>(others.size());
  Eigen::MatrixXd j = Eigen::MatrixXd::Zero(n, n);
  for (int k = 0; k < size; ++k) j(k, k) = value;
  for (int k = 0; k + 1 < size; ++k) j(k, k + 1) = 1.0;
  for (size_t k = 0; k < others.size(); ++k) j(size + k, size + k) = others[k];
  return j;
}

TEST(EigenvaluesWithErrors, AMultipleOneIsBoundedByItsOwnMultiplicity) {
  // Bounded as if its multiplicity were the order, a double eigenvalue got
  // an error near 1 and took in the distinct ones beside it. Its members
  // must be bounded by about the m-th root of the rounding, not the n-th,
  // and every exact eigenvalue must still lie within the bound of one.
  struct Case {
    const char* name;
    Eigen::MatrixXd a;
    std::vector<C> exact;
    double multiple;  // the multiple eigenvalue
    double widest;    // the bound its members may have at most
  };
  const std::vector<Case> cases = {
      {"two integrators in a loop of order 9",
       twoIntegratorsInALoop(),
       {0.0, 0.0, -0.4298468455689238, -1.0 / 1.98695, 1.81165, C(-3.85573, 1.54229),
        C(-3.85573, -1.54229), -5.6308653585597, -16.691260159440287},
       0.0,
       1e-4},
      {"a Jordan pair at 0 among seven",
       mixed(jordanBeside(0.0, 2, {-0.43, -0.5, 1.8, -3, -5, -7, -9})),
       {0.0, 0.0, -0.43, -0.5, 1.8, -3, -5, -7, -9},
       0.0,
       1e-4},
      {"a Jordan triple at -2 among nine",
       mixed(jordanBeside(-2.0, 3, {-1.5, -2.6, -4, -6, -8, -10, -12, -14, -16})),
       {-2.0, -2.0, -2.0, -1.5, -2.6, -4, -6, -8, -10, -12, -14, -16},
       -2.0,
       3e-3},
  };
  for (const Case& c : cases) {
    auto values = eigenvaluesWithErrors(c.a);
    ASSERT_TRUE(values) << c.name;
    ASSERT_EQ(values->size(), c.exact.size()) << c.name;
    for (const C& r : c.exact) {
      const bool covered = std::any_of(values->begin(), values->end(), [&](const Eigenvalue& e) {
        return std::abs(e.value - r) <= e.error;
      });
      EXPECT_TRUE(covered) << c.name << ": " << r << " outside every bound";
    }
    for (const Eigenvalue& e : *values) {
      const bool member = std::abs(e.value - c.multiple) < 0.01;
      EXPECT_LE(e.error, member ? c.widest : 1e-8) << c.name << ": " << e.value;
    }
  }
}

TEST(EigenvaluesWithErrors, NoneForValuesThatAreNotFinite) {
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(2, 2);
  a(1, 0) = INFINITY;
  EXPECT_FALSE(eigenvaluesWithErrors(a));
  EXPECT_TRUE(eigenvaluesWithErrors(Eigen::MatrixXd(0, 0))->empty());
}

}  // namespace
