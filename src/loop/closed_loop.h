// The loop L closed with unit negative feedback: the sensitivity S = 1/(1 +
// L), the complementary sensitivity T = L/(1 + L), their peaks, the
// bandwidth and the balanced disk margin.
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "analysis/peak_gain.h"
#include "analysis/stability.h"
#include "support/result.h"
#include "system/state_space.h"

struct ClosedLoopSystems {
  StateSpace s;           // 1 / (1 + L)
  StateSpace t;           // L / (1 + L)
  StateSpace difference;  // S - T = (1 - L) / (1 + L)
};

// Fails when 1 + L is 0 at infinite frequency (d = -1): no closed loop.
Result<ClosedLoopSystems> closedLoopSystems(const StateSpace& loop);

struct DiskMargin {
  double alpha = 0.0;  // 2 / ||S - T||inf; 0 for an unstable closed loop
  // Where |S - T| peaks, rad/s (infinite as w grows); none for alpha 0.
  std::optional<double> w;
  double gainLow = 1.0;
  double gainHigh = 1.0;  // infinite for alpha >= 2
  double phaseDegrees = 0.0;
};

// The gain range [(2 - a)/(2 + a), (2 + a)/(2 - a)] and phase range
// +/- 2 atan(a/2) that the disk margin a guarantees.
DiskMargin diskMarginOf(double alpha);

struct ClosedLoop {
  // The poles of S, minimal, sorted as the tools show roots.
  std::vector<std::complex<double>> poles;
  Stability stability = Stability::kStable;
  // Only for a closed loop with no pole on the imaginary axis.
  std::optional<PeakGain> peakS, peakT;
  // The lowest w where |T| is 3 dB below |T(0)|; none without such a w or
  // for T(0) = 0.
  std::optional<double> bandwidth;
  DiskMargin disk;
};

// Fails, saying why, where a figure cannot be vouched for.
Result<ClosedLoop> closedLoop(const StateSpace& loop);
