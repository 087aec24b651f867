#include "plot/plot_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/frequency_response.h"

namespace {

using C = std::complex<double>;

TEST(StepGrid, GivesEveryOscillationThatOutlivesASampleEightSamplesAPeriod) {
  struct Case {
    const char* name;
    std::vector<C> poles;
    double T;
    int points;
  };
  const double w37 = 37 * std::sqrt(1 - 0.002 * 0.002);
  const Case cases[] = {
      {"no poles", {}, 10, 500},
      {"slow enough", {C(-0.5, 2), C(-0.5, -2)}, 10, 500},
      {"undamped, slow", {C(0, 2), C(0, -2)}, 10, 500},
      // 37 rad/s, damping 0.002: 80 s at 8 samples a period of 0.17 s.
      {"a resonance",
       {C(-0.074, w37), C(-0.074, -w37)},
       80,
       static_cast<int>(std::ceil(80 * 8 * w37 / (2 * M_PI))) + 1},
      // Gone within one sample of 0.1 s (e^-1000): drawn as the jump it is.
      {"a fast mode", {C(-1e4, 1e4), C(-1e4, -1e4), C(-0.1)}, 50, 500},
      // A double real pole, split by the solver.
      {"split", {C(-1, 1e-9), C(-1, -1e-9)}, 5, 500},
  };
  for (const Case& c : cases) {
    StepGrid grid = stepGrid(c.poles, c.T, 500, kMaxStepSamples);
    EXPECT_EQ(grid.points, c.points) << c.name;
    EXPECT_FALSE(grid.unresolved) << c.name;
  }
}

// A finer grid for one mode lets a faster one outlive a sample: then that
// one counts too, up to the most allowed, and the grid says what it left.
TEST(StepGrid, GrowsForTheModesAFinerGridWakesUpToTheMost) {
  const std::vector<C> poles = {C(-0.1, 10), C(-0.1, -10), C(-50, 1000), C(-50, -1000)};
  StepGrid grid = stepGrid(poles, 50, 500, kMaxStepSamples);
  EXPECT_EQ(grid.points, kMaxStepSamples);
  ASSERT_TRUE(grid.unresolved);
  EXPECT_EQ(*grid.unresolved, 1000);
  EXPECT_NEAR(grid.samplesPerPeriod, 2 * M_PI / (1000 * 50.0 / (kMaxStepSamples - 1)), 1e-12);
  // Without the fast one, 8 samples a period of 10 rad/s.
  grid = stepGrid({poles[0], poles[1]}, 50, 500, kMaxStepSamples);
  EXPECT_EQ(grid.points, static_cast<int>(std::ceil(50 * 8 * 10 / (2 * M_PI))) + 1);
  // The most is the most, also below the least.
  EXPECT_EQ(stepGrid({}, 1, 500, 300).points, 300);
}

// |1 / (s^2 + 2 z w s + w^2)| at s = jx.
double resonance(double zeta, double w, double x) {
  return 1 / std::abs(C(w * w - x * x, 2 * zeta * w * x));
}

TEST(BodeFrequencies, DrawsALightlyDampedPeakWithinATenthOfADecibel) {
  for (double zeta : {0.1, 0.02, 0.002, 1e-4}) {
    for (double w : {0.37, 37.0, 3.7e4}) {
      const C pole(-zeta * w, w * std::sqrt(1 - zeta * zeta));
      Eigen::VectorXd grid = bodeFrequencies(w / 1e3, w * 1e3, 400, {pole, std::conj(pole)});
      double drawn = 0;
      for (Eigen::Index k = 0; k < grid.size(); ++k) {
        drawn = std::max(drawn, resonance(zeta, w, grid(k)));
      }
      const double peak = 1 / (2 * zeta * std::sqrt(1 - zeta * zeta) * w * w);
      EXPECT_LT(20 * std::log10(peak / drawn), 0.1) << "zeta " << zeta << ", w " << w;
      EXPECT_TRUE(std::is_sorted(grid.data(), grid.data() + grid.size()));
      EXPECT_EQ(std::adjacent_find(grid.data(), grid.data() + grid.size()),
                grid.data() + grid.size());
      EXPECT_LT(grid.size(), 500);
    }
  }
}

// The log axis is all there is without a sharp peak or notch in the range.
TEST(BodeFrequencies, AddsNothingWhereTheLogAxisIsFineEnough) {
  const Eigen::VectorXd axis = logSpaced(0.01, 100, 400);
  const std::vector<std::vector<C>> cases = {
      {},
      {C(-0.5, 1), C(-0.5, -1), C(-3)},  // well damped
      {C(0, 2), C(0, -2)},               // on the axis: an infinite peak
      {C(-1e-12, 2)},                    // on it but for rounding
      {C(-0.001, 500)},                  // beyond the range
  };
  for (const auto& roots : cases) {
    EXPECT_EQ(bodeFrequencies(0.01, 100, 400, roots), axis) << testing::PrintToString(roots);
  }
  // With a peak the log axis is still all there, its ends exact.
  Eigen::VectorXd grid = bodeFrequencies(0.01, 100, 400, {C(-0.01, 5)});
  EXPECT_GT(grid.size(), 400);
  EXPECT_EQ(grid(0), 0.01);
  EXPECT_EQ(grid(grid.size() - 1), 100);
  for (Eigen::Index k = 0; k < axis.size(); ++k) {
    EXPECT_TRUE(std::binary_search(grid.data(), grid.data() + grid.size(), axis(k))) << k;
  }
}

}  // namespace

namespace {

// Two far below, the default grid, and 50 a decade beyond it: below the
// grid nothing but the two depends on the range asked for.
TEST(PhaseTrackFrequencies, HoldsTheDefaultGridAndWhatARangeNeedsBeyondIt) {
  const Eigen::VectorXd grid = logSpaced(0.01, 100, 5);
  Eigen::VectorXd w = phaseTrackFrequencies(grid, 1, 10);
  Eigen::VectorXd want(7);
  want << 1e-5, 1e-4, 0.01, 0.1, 1, 10, 100;
  EXPECT_LT((w - want).cwiseQuotient(want).cwiseAbs().maxCoeff(), 1e-15) << w;
  EXPECT_EQ(w.tail(5), grid);
  w = phaseTrackFrequencies(grid, 1e-6, 150);
  EXPECT_DOUBLE_EQ(w(0), 1e-9);
  EXPECT_DOUBLE_EQ(w(1), 1e-8);
  EXPECT_EQ(w.segment(2, 5), grid);
  // 10^(101/50) ... 10^(108/50), then 150 itself.
  ASSERT_EQ(w.size(), 2 + 5 + 9);
  EXPECT_NEAR(w(7), std::pow(10.0, 101.0 / 50), 1e-12);
  EXPECT_EQ(w(w.size() - 1), 150);
  EXPECT_TRUE(std::is_sorted(w.data(), w.data() + w.size()));
}

}  // namespace
