// The stability margins of a loop transfer L (one input, one output): every
// crossing of the negative real axis and of the unit circle, found from
// polynomial roots in w and refined on the exact frequency response.
#pragma once

#include <optional>
#include <vector>

#include "support/result.h"
#include "system/state_space.h"

// At a phase crossover (angle L = -180 degrees mod 360, w > 0, or w = 0 when
// L(0) is real and negative): the gain by which L may grow before the loop
// reaches -1.
struct GainMargin {
  double w = 0.0;     // rad/s
  double gain = 0.0;  // 1/|L(jw)|
  double db = 0.0;    // 20 log10(gain)
};

// At a gain crossover (|L(jw)| = 1).
struct PhaseMargin {
  double w = 0.0;        // rad/s
  double degrees = 0.0;  // 180 + angle L(jw), in (-180, 180]
  // degrees in radians / w, for a positive phase margin.
  std::optional<double> delay;  // s
};

struct Margins {
  std::vector<GainMargin> gain;    // by increasing w
  std::vector<PhaseMargin> phase;  // by increasing w
  // The gain margin nearest 0 dB, the phase margin smallest in absolute
  // value; none without a crossover.
  std::optional<size_t> smallestGain;
  std::optional<size_t> smallestPhase;
};

// Fails, saying why, when a crossing cannot be vouched for.
Result<Margins> loopMargins(const StateSpace& loop);
