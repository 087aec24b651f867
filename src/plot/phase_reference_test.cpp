#include "plot/phase_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "analysis/frequency_response.h"

namespace {

using C = std::complex<double>;

struct Channel {
  double gain;
  std::vector<C> zeros, poles;

  C at(C s) const {
    C value = gain;
    for (C z : zeros) value *= s - z;
    for (C p : poles) value /= s - p;
    return value;
  }
};

// The principal phases and magnitudes of `channel` at `w`, as a frequency
// response gives them, one column.
void sampled(const Channel& channel, const Eigen::VectorXd& w, Eigen::MatrixXd& db,
             Eigen::MatrixXd& deg) {
  db.resize(w.size(), 1);
  deg.resize(w.size(), 1);
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    const C value = channel.at(C(0, w(k)));
    db(k, 0) = 20 * std::log10(std::abs(value));
    deg(k, 0) = value == 0.0 ? std::nan("") : std::arg(value) * 180 / M_PI;
  }
}

Eigen::VectorXd trackOf(const Channel& channel, const Eigen::VectorXd& w) {
  Eigen::MatrixXd db, deg;
  sampled(channel, w, db, deg);
  return phaseTrack(w, db, deg).col(0);
}

// Where the track starts, far below the dynamics: K / (jw)^r, and where it
// ends, followed continuously.
TEST(PhaseTrack, StartsFromTheGainAndTheIntegratorsAndFollowsEachFactor) {
  const Eigen::VectorXd w = logSpaced(1e-6, 1e7, 1301);
  const C pair(-700, 714);
  const struct {
    const char* name;
    Channel channel;
    double low, high;
  } cases[] = {
      {"1/(s+1)", {1, {}, {C(-1)}}, 0, -90},
      {"an integrator", {1, {}, {C(0), C(-1)}}, -90, -180},
      {"two", {3, {}, {C(0), C(0)}}, -180, -180},
      {"a negative gain", {-2, {}, {C(-1)}}, 180, 90},
      {"a negative integrator", {-1, {}, {C(0)}}, 90, 90},
      {"a differentiator", {1, {C(0)}, {C(-1)}}, 90, 0},
      // (s - 1)/(s + 1): -1 at DC, 1 far up, through 90 degrees.
      {"a right-half-plane zero", {1, {C(1)}, {C(-1)}}, 180, 0},
      {"a right-half-plane pair", {1, {C(1, 2), C(1, -2)}, {C(-3), C(-3)}}, 0, -360},
      {"an unstable pair", {1, {}, {C(0.2, 3), C(0.2, -3)}}, 0, 180},
      // The sixth-order low-pass: -540 far up, not -180.
      {"three pairs",
       {1e18, {}, {pair, std::conj(pair), pair, std::conj(pair), pair, std::conj(pair)}},
       0,
       -540},
  };
  for (const auto& c : cases) {
    const Eigen::VectorXd track = trackOf(c.channel, w);
    EXPECT_NEAR(track(0), c.low, 0.01) << c.name;
    EXPECT_NEAR(track(w.size() - 1), c.high, 0.5) << c.name;
    for (Eigen::Index k = 1; k < w.size(); ++k) {
      ASSERT_LT(std::abs(track(k) - track(k - 1)), 30) << c.name << " at " << w(k);
    }
  }
}

// A root on the axis turns the phase by 180 degrees at once; NaNs are
// stepped over.
TEST(PhaseTrack, JumpsOnlyAtARootOnTheAxis) {
  const Channel notch{1, {C(0, 10), C(0, -10)}, {C(-7, 10), C(-7, -10)}};
  Eigen::VectorXd w = logSpaced(1e-3, 1e3, 601);
  Eigen::MatrixXd db, deg;
  sampled(notch, w, db, deg);
  deg(300, 0) = std::nan("");  // at 1 rad/s
  const Eigen::VectorXd track = phaseTrack(w, db, deg).col(0);
  EXPECT_TRUE(std::isnan(track(300)));
  int jumps = 0;
  for (Eigen::Index k = 1, before = 0; k < w.size(); ++k) {
    if (std::isnan(track(k))) continue;
    const double step = std::abs(track(k) - track(before));
    if (w(before) < 10 && w(k) >= 10) {
      EXPECT_NEAR(step, 180, 5) << w(k);
      ++jumps;
    } else {
      EXPECT_LT(step, 10) << w(k);
    }
    before = k;
  }
  EXPECT_EQ(jumps, 1);
}

// Diagrams of any range take their phases from the one track: the same at a
// frequency, whatever the diagram's first frequency.
TEST(AlignPhase, GivesThePhaseOfTheTrackWhereverTheDiagramStarts) {
  const C pair(-70, 71);
  const Channel lowpass{
      1e12, {}, {pair, std::conj(pair), pair, std::conj(pair), pair, std::conj(pair)}};
  const Eigen::VectorXd trackW = logSpaced(1e-4, 1e6, 1001);
  const Eigen::VectorXd track = trackOf(lowpass, trackW);
  for (double start : {1.0, 100.0, 1e4}) {
    const Eigen::VectorXd w = logSpaced(start, 1e5, 37);
    Eigen::MatrixXd db, deg;
    sampled(lowpass, w, db, deg);
    Eigen::VectorXd phase = deg.col(0);
    alignPhase(phase, w, trackW, track);
    for (Eigen::Index k = 0; k < w.size(); ++k) {
      const double continuous = std::arg(lowpass.at(C(0, w(k)))) * 180 / M_PI;
      EXPECT_NEAR(std::remainder(phase(k) - continuous, 360), 0, 1e-9);
      // Far up, -540 and not -180.
      if (w(k) > 1e4) {
        EXPECT_LT(phase(k), -500) << start << ", " << w(k);
      }
      if (w(k) < 2) {
        EXPECT_GT(phase(k), -10) << start << ", " << w(k);
      }
    }
  }
  // Beyond the track, its first or last value.
  Eigen::VectorXd w(2), phase(2);
  w << 1e-9, 1e9;
  phase << 360, 0;
  alignPhase(phase, w, trackW, track);
  EXPECT_NEAR(phase(0), 0, 1e-9);
  EXPECT_NEAR(phase(1), -360, 1e-9);
}

}  // namespace
