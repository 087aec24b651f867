#include "loop/crossings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/transfer_system.h"

namespace {

using zorvante_testing::polynomialProduct;
using zorvante_testing::transferSystem;

TEST(Crossings, CloseCrossingsBothFound) {
  // |L| just over 1 on a narrow band around a sharp resonance at 1 rad/s:
  // two crossings 0.2 % apart, far closer than any grid of 20 a decade.
  const StateSpace loop = transferSystem(1.001 * 2e-4, {1.0}, {1.0, 2e-4, 1.0});
  Result<ZpkMatrix> zpk = minimalZpk(loop);
  ASSERT_TRUE(zpk.ok());
  const std::vector<double> w = magnitudeCrossings(loop, zpk->channel(0, 0), 1.0);
  ASSERT_EQ(w.size(), 2u);
  for (double x : w) EXPECT_NEAR(std::abs(responseAt(loop, x)), 1.0, 1e-12);
  EXPECT_LT(w[1] / w[0], 1.001);
}

TEST(Crossings, StationaryPointsOfTheMagnitude) {
  // 1 / (s^2 + 2 zeta s + 1) peaks at sqrt(1 - 2 zeta^2); (s^2 + 1) / (s^2 +
  // 0.2 s + 1) has its trough at 1.
  Zpk resonance{1.0, {}, {{-0.1, std::sqrt(0.99)}, {-0.1, -std::sqrt(0.99)}}};
  std::vector<double> w = stationaryCandidates(resonance);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NEAR(w[0], std::sqrt(1.0 - 2.0 * 0.01), 1e-12);
  Zpk notch{1.0, {{0.0, 1.0}, {0.0, -1.0}}, resonance.poles};
  w = stationaryCandidates(notch);
  ASSERT_FALSE(w.empty());
  EXPECT_NEAR(w[0], 1.0, 1e-9);
}

TEST(Crossings, AxisPolynomialSplitsByParity) {
  // (s + 1)(s + 2) = s^2 + 3 s + 2 at s = jw: (2 - x) + j w 3.
  const AxisPolynomial p = axisPolynomial(1.0L, {{-1.0, 0.0}, {-2.0, 0.0}});
  ASSERT_EQ(p.even.size(), 2u);
  ASSERT_EQ(p.odd.size(), 1u);
  EXPECT_EQ(p.even[0], 2.0L);
  EXPECT_EQ(p.even[1], -1.0L);
  EXPECT_EQ(p.odd[0], 3.0L);
  const std::vector<double> roots = positiveRootCandidates({-2.0L, 0.0L, 0.0L, 1.0L});
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_NEAR(roots[0], std::sqrt(std::cbrt(2.0)), 1e-14);
}

TEST(Crossings, ThroughAZeroOrAPoleOnTheAxisIsNoCrossing) {
  // (s^2 + 4) / ((s + 1)^2 (s + 2)): Im L changes sign at the zero 2j, where
  // L passes through 0, not across the negative real axis.
  const StateSpace notch =
      transferSystem(1.0, {4.0, 0.0, 1.0}, polynomialProduct({1.0, 2.0, 1.0}, {2.0, 1.0}));
  Result<ZpkMatrix> zpk = minimalZpk(notch);
  ASSERT_TRUE(zpk.ok());
  Result<std::vector<double>> w = realAxisCrossings(notch, zpk->channel(0, 0));
  ASSERT_TRUE(w.ok()) << w.error();
  for (double x : *w) EXPECT_GT(std::fabs(x - 2.0), 1e-3) << x;
  // 1 / (s^2 + 1): real at every frequency, with nothing to judge by.
  const StateSpace undamped = transferSystem(1.0, {1.0}, {1.0, 0.0, 1.0});
  zpk = minimalZpk(undamped);
  ASSERT_TRUE(zpk.ok());
  EXPECT_FALSE(realAxisCrossings(undamped, zpk->channel(0, 0)).ok());
}

}  // namespace
