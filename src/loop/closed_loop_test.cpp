#include "loop/closed_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "loop/crossings.h"
#include "loop/loop_at.h"
#include "testing/scratch_dir.h"

namespace {

// 1 / (s (s + 1) (s + 2)) in controllable canonical form.
StateSpace textbookLoop(double k) {
  StateSpace l{Eigen::MatrixXd::Zero(3, 3), Eigen::MatrixXd::Zero(3, 1),
               Eigen::MatrixXd::Zero(1, 3), Eigen::MatrixXd::Zero(1, 1)};
  l.a << 0, 1, 0, 0, 0, 1, 0, -2, -3;
  l.b << 0, 0, 1;
  l.c << k, 0, 0;
  return l;
}

TEST(ClosedLoop, TextbookLoopAgainstItsFactorsInHighPrecision) {
  // The peaks of |1/(1 + L)|, |L/(1 + L)| and |(1 - L)/(1 + L)| and where
  // |T| is 3 dB down, worked out from the factors of L in mpmath at 30
  // digits (stationary points by findroot on the derivative).
  Result<ClosedLoop> c = closedLoop(textbookLoop(1.0));
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->stability, Stability::kStable);
  EXPECT_EQ(c->poles.size(), 3u);
  ASSERT_TRUE(c->peakS && c->peakT && c->bandwidth);
  EXPECT_NEAR(c->peakS->gain, 1.56838074675424, 1e-9);
  EXPECT_NEAR(c->peakS->w, 0.726309322294535, 1e-4);
  EXPECT_NEAR(c->peakT->gain, 1.11292906957503, 1e-9);
  EXPECT_NEAR(c->peakT->w, 0.435034237284846, 1e-4);
  EXPECT_NEAR(*c->bandwidth, 0.796087367322191, 1e-12);
  const double alpha = 2.0 / 2.34874851962291;
  EXPECT_NEAR(c->disk.alpha, alpha, 1e-9);
  ASSERT_TRUE(c->disk.w);
  EXPECT_NEAR(*c->disk.w, 0.643594252905583, 1e-4);
  EXPECT_NEAR(c->disk.gainLow, (2.0 - alpha) / (2.0 + alpha), 1e-9);
  EXPECT_NEAR(c->disk.gainHigh, (2.0 + alpha) / (2.0 - alpha), 1e-9);
  EXPECT_NEAR(c->disk.phaseDegrees, 2.0 * std::atan(alpha / 2.0) * 180.0 / M_PI, 1e-7);
}

TEST(ClosedLoop, LightlyDampedPeakBesideAFlatDcGain) {
  // Fast filters beside a slow plant with a mode of damping 0.017: |S - T|
  // is 1.553 at DC, and peaks at 1.60358 near 5.24 rad/s, between the
  // samples of any grid, where AB13DD stops short of it. The peak worked
  // out in mpmath from the factors (golden section at 40 digits).
  zorvante_testing::ScratchDir dir;
  const std::string path = dir.file("stiff.dia");
  std::ofstream(path) << "INPUT R\nSUMMER E + R - S\nFUNCTION C E\nCONSTANT 0.5973\n"
                         "FUNCTION F C\nDENQUAD 0.6864 1172\nPOLE -516.8\nDENQUAD 0.7595 3122\n"
                         "FUNCTION P F\nCONSTANT -1.198\nDENQUAD 0.01732 5.341\nPOLE -0.1797\n"
                         "ZERO -8.768\nZERO -3.207\nFUNCTION S P\nDENTAU 1e-4\nOUTPUT Y P\n";
  std::ostringstream messages;
  Result<LoopAt> at = loopAt(LoopRequest{"F", path}, messages);
  ASSERT_TRUE(at.ok()) << at.error();
  Result<ClosedLoop> c = closedLoop(at->loop);
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_NEAR(2.0 / c->disk.alpha, 1.60357996777722, 1e-9);
  ASSERT_TRUE(c->disk.w);
  EXPECT_NEAR(*c->disk.w, 5.2393, 1e-3);
}

TEST(ClosedLoop, UnstableClosedLoopHasNoDiskMargin) {
  // Gain 7 > 6, the gain margin: the closed loop is unstable.
  Result<ClosedLoop> c = closedLoop(textbookLoop(7.0));
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->stability, Stability::kUnstable);
  EXPECT_EQ(c->disk.alpha, 0.0);
  EXPECT_EQ(c->disk.gainLow, 1.0);
  EXPECT_EQ(c->disk.gainHigh, 1.0);
  EXPECT_FALSE(c->disk.w);
}

TEST(ClosedLoop, GainRangeOfTheDiskMargin) {
  struct Case {
    double alpha, low, high, degrees;
  } cases[] = {
      {0.0, 1.0, 1.0, 0.0},
      {1.0, 1.0 / 3.0, 3.0, 2.0 * std::atan(0.5) * 180.0 / M_PI},
      {2.0, 0.0, INFINITY, 90.0},
      {3.0, 0.0, INFINITY, 2.0 * std::atan(1.5) * 180.0 / M_PI},
  };
  for (const Case& c : cases) {
    const DiskMargin d = diskMarginOf(c.alpha);
    EXPECT_DOUBLE_EQ(d.gainLow, c.low) << c.alpha;
    EXPECT_DOUBLE_EQ(d.gainHigh, c.high) << c.alpha;
    EXPECT_NEAR(d.phaseDegrees, c.degrees, 1e-12) << c.alpha;
  }
}

TEST(ClosedLoop, SensitivitiesAddUpToOne) {
  Result<ClosedLoopSystems> s = closedLoopSystems(textbookLoop(1.0));
  ASSERT_TRUE(s.ok());
  for (double w : {0.01, 0.5, 3.0}) {
    const std::complex<double> l = responseAt(textbookLoop(1.0), w);
    EXPECT_LT(std::abs(responseAt(s->s, w) - 1.0 / (1.0 + l)), 1e-12);
    EXPECT_LT(std::abs(responseAt(s->t, w) - l / (1.0 + l)), 1e-12);
    EXPECT_LT(std::abs(responseAt(s->difference, w) - (1.0 - l) / (1.0 + l)), 1e-12);
  }
  StateSpace improper = textbookLoop(1.0);
  improper.d(0, 0) = -1.0;
  EXPECT_FALSE(closedLoopSystems(improper).ok());
}

}  // namespace
