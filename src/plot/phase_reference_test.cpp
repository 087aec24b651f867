#include "plot/phase_reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using C = std::complex<double>;

Zpk zpk(double gain, std::vector<C> zeros, std::vector<C> poles) { return Zpk{gain, zeros, poles}; }

// The reference at low and high frequency, and between: what the factors
// give, followed continuously.
TEST(ReferencePhase, FollowsEachFactorFromLowFrequency) {
  struct Case {
    const char* name;
    Zpk channel;
    double w, degrees;
  };
  const Case cases[] = {
      {"1/(s+1) at 0", zpk(1, {}, {C(-1)}), 0, 0},
      {"1/(s+1) at 1", zpk(1, {}, {C(-1)}), 1, -45},
      {"an integrator", zpk(1, {}, {C(0)}), 0.01, -90},
      {"a negative gain", zpk(-2, {}, {C(-1)}), 1, 135},
      {"a differentiator", zpk(1, {C(0)}, {C(-1)}), 1, 45},
      // (s - 1)/(s + 1): starts at 180 (-1 at DC), ends at 0.
      {"a right-half-plane zero", zpk(1, {C(1)}, {C(-1)}), 1e-9, 180},
      {"a right-half-plane zero, high", zpk(1, {C(1)}, {C(-1)}), 1e9, 0},
      // A pair of right-half-plane zeros starts at 0 and lags to -180.
      {"a right-half-plane pair", zpk(1, {C(1, 2), C(1, -2)}, {}), 0, 0},
      {"a right-half-plane pair, at it", zpk(1, {C(1, 2), C(1, -2)}, {}), 2,
       -180 + std::atan2(4, -1) * 180 / M_PI},
      {"a right-half-plane pair, high", zpk(1, {C(1, 2), C(1, -2)}, {}), 1e12, -180},
      // The sixth-order low-pass of three pairs at 1000 rad/s: -540 far up.
      {"three pairs",
       zpk(1, {},
           {C(-700, 714), C(-700, -714), C(-700, 714), C(-700, -714), C(-700, 714), C(-700, -714)}),
       1e13, -540},
      // An unstable pair: the poles' phase turns the other way.
      {"an unstable pair", zpk(1, {}, {C(0.2, 3), C(0.2, -3)}), 1e9, 180},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(referencePhase(c.channel, c.w), c.degrees, 1e-6) << c.name;
  }
}

// Continuous everywhere but at a root on the axis, where it turns by 180
// degrees at once, as for a root just left of it.
TEST(ReferencePhase, IsContinuousButAtARootOnTheAxis) {
  const Zpk channels[] = {
      zpk(3, {C(2, 5), C(2, -5), C(-1)}, {C(0.5, 7), C(0.5, -7), C(-3, 1), C(-3, -1), C(0)}),
      zpk(-1, {C(0, 10), C(0, -10)}, {C(-0.5, 9.8), C(-0.5, -9.8), C(-7, 10), C(-7, -10)}),
  };
  for (const Zpk& channel : channels) {
    double before = referencePhase(channel, 1e-3);
    for (double w = 1e-3; w < 1e3; w *= 1.0001) {
      const double now = referencePhase(channel, w);
      const bool atZero = channel.zeros[0].real() == 0 && w > 9.99 && w < 10.01;
      if (atZero && std::abs(now - before) > 90) {
        EXPECT_NEAR(now - before, 180, 1) << w;
      } else {
        EXPECT_LT(std::abs(now - before), 1) << w;
      }
      before = now;
    }
  }
}

// Each phase moved by whole turns onto the reference, so that it does not
// depend on where the computed values started.
TEST(AlignPhase, MovesEachPhaseByWholeTurnsToTheReference) {
  const Zpk channel = zpk(1, {}, {C(-1), C(-2), C(-3), C(-4), C(-5)});
  Eigen::VectorXd w(4), phase(4);
  w << 0.1, 3, 30, 1e4;
  for (Eigen::Index k = 0; k < 4; ++k)
    phase(k) = std::remainder(referencePhase(channel, w(k)), 360);
  phase(1) += 720;
  phase(2) = std::nan("");
  Eigen::VectorXd aligned = phase;
  alignPhase(aligned, w, channel);
  EXPECT_NEAR(aligned(0), referencePhase(channel, 0.1), 1e-9);
  EXPECT_NEAR(aligned(1), referencePhase(channel, 3), 1e-9);
  EXPECT_TRUE(std::isnan(aligned(2)));
  EXPECT_NEAR(aligned(3), -450, 0.1);
}

}  // namespace
