#include "plot/m_circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

const double kPi = std::acos(-1.0);

// |T| at a point of the chart, worked out again from L.
double closedLoopDb(const NicholsPoint& p) {
  const std::complex<double> l = std::polar(std::pow(10.0, p.db / 20), p.phase * kPi / 180);
  return 20 * std::log10(std::abs(l / (1.0 + l)));
}

// Every point of every M-circle has the closed-loop gain it stands for; the
// curves reach across the whole chart and no piece jumps.
TEST(MCircles, EveryPointHasItsClosedLoopGain) {
  for (double db : mCircleLevels()) {
    const MCircle circle = mCircle(db, -540, 0, 80);
    ASSERT_FALSE(circle.pieces.empty()) << db;
    double least = 1e9, most = -1e9;
    for (const auto& piece : circle.pieces) {
      for (size_t k = 0; k < piece.size(); ++k) {
        EXPECT_NEAR(closedLoopDb(piece[k]), db, 1e-9) << db;
        EXPECT_LE(std::abs(piece[k].db), 80) << db;
        least = std::min(least, piece[k].phase);
        most = std::max(most, piece[k].phase);
        if (k > 0) {
          EXPECT_LT(std::abs(piece[k].phase - piece[k - 1].phase), 20) << db;
        }
      }
    }
    // A closed one around each of -180 and -540 at least, an open one across.
    EXPECT_LE(least, -540) << db;
    EXPECT_GE(most, -180) << db;
  }
}

// Above 0 dB closed curves around the critical point, their lowest gain on
// -180 degrees where L = -M / (M + 1) ... their highest where L = -M / (M - 1).
TEST(MCircles, ClosedCurvesAboveZeroDbCrossMinus180WhereTheTextbookSays) {
  const double m = 2;  // 6.02 dB
  const MCircle circle = mCircle(20 * std::log10(m), -360, 0, 80);
  double low = 1e9, high = -1e9;
  for (const auto& piece : circle.pieces) {
    for (const NicholsPoint& p : piece) {
      if (std::abs(p.phase + 180) < 0.6) low = std::min(low, p.db), high = std::max(high, p.db);
    }
  }
  EXPECT_NEAR(low, 20 * std::log10(m / (m + 1)), 0.01);
  EXPECT_NEAR(high, 20 * std::log10(m / (m - 1)), 0.01);
}

}  // namespace
