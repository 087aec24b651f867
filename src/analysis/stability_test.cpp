#include "analysis/stability.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using C = std::complex<double>;

Eigen::MatrixXd m(int n, std::initializer_list<double> rowWise) {
  Eigen::MatrixXd result(n, n);
  auto it = rowWise.begin();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) result(i, j) = *it++;
  return result;
}

// The controllable canonical form of the monic den, highest power first.
Eigen::MatrixXd companion(const std::vector<double>& den) {
  const int n = static_cast<int>(den.size()) - 1;
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
  for (int k = 0; k + 1 < n; ++k) a(k, k + 1) = 1.0;
  for (int k = 0; k < n; ++k) a(n - 1, k) = -den[n - k];
  return a;
}

// (s^2 + 1400 s + 1e6)^3 (s - p): three filter stages of 1000 rad/s, damping
// 0.7, and a plant pole p; its coefficients run from 1 to 1e18.
Eigen::MatrixXd lowPassBeside(double p) {
  const double stage[] = {1.0, 1400.0, 1e6};
  std::vector<double> den = {1.0};
  for (int k = 0; k < 3; ++k) {
    std::vector<double> next(den.size() + 2, 0.0);
    for (size_t i = 0; i < den.size(); ++i)
      for (int j = 0; j < 3; ++j) next[i + j] += den[i] * stage[j];
    den = next;
  }
  std::vector<double> withPole(den.size() + 1, 0.0);
  for (size_t i = 0; i < den.size(); ++i) {
    withPole[i] += den[i];
    withPole[i + 1] -= p * den[i];
  }
  return companion(withPole);
}

StabilityVerdict verdictOf(const Eigen::MatrixXd& a) {
  Result<StabilityVerdict> verdict = stabilityOf(a);
  EXPECT_TRUE(verdict.ok()) << verdict.error();
  return verdict.ok() ? *verdict : StabilityVerdict{};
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

// Every verdict, with the reason a picture's subtitle shows.
TEST(Stability, VerdictAndReason) {
  struct Case {
    const char* name;
    Eigen::MatrixXd a;
    Stability stability;
    const char* reason;
  };
  const Case cases[] = {
      {"two lags", m(2, {-1, 0, 0, -2}), Stability::kStable, "stable: rightmost pole at -1"},
      {"a pair", companion({1, 2, 5}), Stability::kStable, "stable: rightmost poles at -1 +/- 2j"},
      {"one unstable", m(2, {1, 0, 0, -2}), Stability::kUnstable, "unstable: pole at +1"},
      {"unstable pair", companion({1, -0.4, 9.04}), Stability::kUnstable,
       "unstable: poles at +0.2 +/- 3j"},
      {"an integrator", m(2, {0, 0, 0, -1}), Stability::kMarginal, "marginally stable: pole at 0"},
      {"two integrators side by side", m(2, {0, 0, 0, 0}), Stability::kMarginal,
       "marginally stable: poles at 0 (2 times)"},
      {"two integrators in a row", m(2, {0, 1, 0, 0}), Stability::kUnstable,
       "unstable: pole at 0 of multiplicity 2 with 1 eigenvector"},
      {"undamped", m(2, {0, 2, -2, 0}), Stability::kMarginal, "marginally stable: poles at +/-2j"},
      {"two undamped pairs, each its own", m(4, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 0, 2, 0, 0, -2, 0}),
       Stability::kMarginal, "marginally stable: poles at +/-2j (2 times)"},
      {"an undamped pair driving another", m(4, {0, 2, 1, 0, -2, 0, 0, 1, 0, 0, 0, 2, 0, 0, -2, 0}),
       Stability::kUnstable, "unstable: pole at +/-2j of multiplicity 2 with 1 eigenvector"},
      {"(s^2 + 4)^2 in companion form", companion({1, 0, 8, 0, 16}), Stability::kUnstable,
       "unstable: pole at +/-2j of multiplicity 2 with 1 eigenvector"},
      {"an integrator and an undamped pair", companion({1, 0, 4, 0}), Stability::kMarginal,
       "marginally stable: poles at 0 and +/-2j"},
      {"no states", Eigen::MatrixXd(0, 0), Stability::kStable, "stable: no poles"},
  };
  for (const Case& c : cases) {
    const StabilityVerdict verdict = verdictOf(c.a);
    EXPECT_EQ(verdict.stability, c.stability) << c.name;
    EXPECT_EQ(stabilityReason(verdict), c.reason) << c.name;
  }
}

// Three stages of 1000 rad/s make a companion form of norm 1e18; a pole's
// place against the axis goes by its own error, not by that norm.
TEST(Stability, ASlowPoleBesideFastStagesKeepsItsSide) {
  StabilityVerdict unstable = verdictOf(lowPassBeside(0.05));
  EXPECT_EQ(unstable.stability, Stability::kUnstable);
  EXPECT_EQ(stabilityReason(unstable), "unstable: pole at +0.05");
  StabilityVerdict stable = verdictOf(lowPassBeside(-0.05));
  EXPECT_EQ(stable.stability, Stability::kStable);
  EXPECT_EQ(stabilityReason(stable), "stable: rightmost pole at -0.05");
  // An integrator there: its 0 comes out within rounding of the axis.
  StabilityVerdict marginal = verdictOf(lowPassBeside(0.0));
  EXPECT_EQ(marginal.stability, Stability::kMarginal);
  EXPECT_EQ(stabilityReason(marginal).rfind("marginally stable: pole at 0", 0), 0u)
      << stabilityReason(marginal);
}

// A computed real part of 1e-17 where the exact one is 0 lies on the axis,
// and the reason says that the verdict rests on rounding.
TEST(Stability, WithinRoundingOfTheAxis) {
  const std::vector<Eigenvalue> values = {
      {{-1e-17, 3.0}, 1e-15}, {{-1e-17, -3.0}, 1e-15}, {{-2.0, 0.0}, 1e-15}};
  const StabilityVerdict verdict = judgeStability(companion({1, 2, 9, 18}), values);
  EXPECT_EQ(verdict.stability, Stability::kMarginal);
  EXPECT_EQ(stabilityReason(verdict),
            "marginally stable: poles at +/-3j, within rounding of the axis");
  // The same real part with an error below it is to the left.
  const std::vector<Eigenvalue> sure = {{{-1e-17, 3.0}, 1e-18}, {{-1e-17, -3.0}, 1e-18}};
  EXPECT_EQ(judgeStability(companion({1, 2e-17, 9}), sure).stability, Stability::kStable);
}

TEST(Stability, Names) {
  EXPECT_STREQ(stabilityName(Stability::kStable), "stable");
  EXPECT_STREQ(stabilityName(Stability::kMarginal), "marginal");
  EXPECT_STREQ(stabilityName(Stability::kUnstable), "unstable");
}

}  // namespace
