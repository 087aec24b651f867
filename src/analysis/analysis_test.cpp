#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

using C = std::complex<double>;
using Roots = std::vector<C>;

// The controllable canonical form of 1/den, den monic and highest power first.
StateSpace companion(const std::vector<double>& den) {
  const int n = static_cast<int>(den.size()) - 1;
  StateSpace s{Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, 1),
               Eigen::MatrixXd::Zero(1, n), Eigen::MatrixXd::Zero(1, 1)};
  for (int k = 0; k + 1 < n; ++k) s.a(k, k + 1) = 1.0;
  for (int k = 0; k < n; ++k) s.a(n - 1, k) = -den[n - k];
  s.b(n - 1, 0) = 1.0;
  s.c(0, 0) = 1.0;
  return s;
}

TEST(TidyRoots, RoundsPartsBelowTheToleranceAndSortsOutward) {
  Roots roots = {{-3, 0}, {1e-15, -10}, {1e-15, 10}, {-1, 2e-16}, {-1, -4}, {-1, 4}};
  tidyRoots(roots, 1e-12);
  EXPECT_EQ(roots, (Roots{{-1, 0}, {-3, 0}, {-1, 4}, {-1, -4}, {0, 10}, {0, -10}}));
}

TEST(Analysis, ChannelsGoInputByInputAndCarryTheirDcGain) {
  // Input 1 reaches 1/s and 1/(s + 1); input 2 only the second, through 2.
  StateSpace s{fromRows(2, 2, {0, 0, 0, -1}), fromRows(2, 2, {1, 0, 1, 2}),
               fromRows(2, 2, {1, 0, 0, 1}), fromRows(2, 2, {0, 0, 0, 0})};
  Result<Analysis> analysis = analyse(s, true);
  ASSERT_TRUE(analysis.ok()) << analysis.error();
  ASSERT_EQ(analysis->channels.size(), 4u);
  const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(analysis->channels[k].output, order[k][0]);
    EXPECT_EQ(analysis->channels[k].input, order[k][1]);
  }
  EXPECT_TRUE(std::isinf(analysis->channels[0].dcGain));
  EXPECT_NEAR(analysis->channels[1].dcGain, 1.0, 1e-12);
  EXPECT_EQ(analysis->channels[2].dcGain, 0.0) << "no state of input 2 reaches output 1";
  EXPECT_NEAR(analysis->channels[3].dcGain, 2.0, 1e-12);
  EXPECT_EQ(analysis->eigenvalues, (Roots{0.0, -1.0}));
  EXPECT_EQ(analysis->stability, Stability::kMarginal);
  EXPECT_TRUE(analyse(s, false)->channels.empty());
}

TEST(Analysis, ZerosOnTheImaginaryAxisLieOnIt) {
  // (s^2 + 100)/(s^3 + 15 s^2 + 264 s + 1500): the notch's zeros are +-10j, exactly.
  StateSpace s = companion({1, 15, 264, 1500});
  s.c = fromRows(1, 3, {100, 0, 1});
  Result<Analysis> analysis = analyse(s, true);
  ASSERT_TRUE(analysis.ok());
  const Roots& zeros = analysis->channels[0].zpk.zeros;
  ASSERT_EQ(zeros.size(), 2u);
  EXPECT_EQ(zeros[0].real(), 0.0);
  EXPECT_EQ(zeros[1], std::conj(zeros[0]));
  EXPECT_NEAR(zeros[0].imag(), 10.0, 1e-9);
}

TEST(Analysis, StabilityOfRepeatedPolesOnTheAxis) {
  struct Case {
    std::vector<double> den;
    Stability stability;
  };
  const Case cases[] = {
      {{1, 3, 2}, Stability::kStable},          {{1, 0, 4}, Stability::kMarginal},  // +-2j
      {{1, 0, 8, 0, 16}, Stability::kUnstable},                                     // (s^2 + 4)^2
      {{1, 0, 0}, Stability::kUnstable},                                            // 1/s^2
      {{1, 1, 0}, Stability::kMarginal},                                            // 1/(s (s + 1))
      {{1, -1}, Stability::kUnstable},
  };
  for (const Case& c : cases) {
    Result<Analysis> analysis = analyse(companion(c.den), false);
    ASSERT_TRUE(analysis.ok());
    EXPECT_EQ(analysis->stability, c.stability) << c.den.size() - 1 << " states";
  }
}

TEST(Analysis, RefusesValuesThatAreNotFinite) {
  StateSpace s = companion({1, 2});
  s.b(0, 0) = std::numeric_limits<double>::infinity();
  EXPECT_EQ(analyse(s, true).error(), "the system holds values that are not finite");
}

}  // namespace
