#include "analysis/peak_gain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// w0^2 / (s^2 + 2 zeta w0 s + w0^2) + d.
StateSpace resonance(double zeta, double w0, double d) {
  StateSpace s{Eigen::MatrixXd(2, 2), Eigen::MatrixXd(2, 1), Eigen::MatrixXd(1, 2),
               Eigen::MatrixXd::Constant(1, 1, d)};
  s.a << 0, 1, -w0 * w0, -2 * zeta * w0;
  s.b << 0, 1;
  s.c << w0 * w0, 0;
  return s;
}

TEST(PeakGain, ResonancePeakWhereTheoryPutsIt) {
  // |G| peaks at w0 sqrt(1 - 2 zeta^2) with 1 / (2 zeta sqrt(1 - zeta^2)).
  for (double zeta : {0.01, 0.1, 0.5}) {
    for (double w0 : {1e-3, 1.0, 1e4}) {
      Result<PeakGain> p = peakGain(resonance(zeta, w0, 0.0));
      ASSERT_TRUE(p.ok()) << p.error();
      EXPECT_NEAR(p->gain, 1.0 / (2.0 * zeta * std::sqrt(1.0 - zeta * zeta)), 1e-8 / zeta);
      EXPECT_NEAR(p->w / w0, std::sqrt(1.0 - 2.0 * zeta * zeta), 1e-4);
    }
  }
}

TEST(PeakGain, AtZeroAtInfinityAndOnThePoleOfTheAxis) {
  // Overdamped: the peak is the DC gain 1 at w = 0.
  Result<PeakGain> dc = peakGain(resonance(2.0, 1.0, 0.0));
  ASSERT_TRUE(dc.ok()) << dc.error();
  EXPECT_NEAR(dc->gain, 1.0, 1e-9);
  EXPECT_EQ(dc->w, 0.0);
  // s / (s + 1): |G| grows to 1 as w does.
  const StateSpace high{Eigen::MatrixXd::Constant(1, 1, -1.0), Eigen::MatrixXd::Constant(1, 1, 1.0),
                        Eigen::MatrixXd::Constant(1, 1, -1.0),
                        Eigen::MatrixXd::Constant(1, 1, 1.0)};
  Result<PeakGain> inf = peakGain(high);
  ASSERT_TRUE(inf.ok()) << inf.error();
  EXPECT_NEAR(inf->gain, 1.0, 1e-9);
  EXPECT_TRUE(std::isinf(inf->w));
  EXPECT_FALSE(peakGain(resonance(0.0, 1.0, 0.0)).ok());
}

}  // namespace
