// The standard figures of every channel's step response, each located by
// root-finding on the exact response, not read off a grid: the response at
// any time t is c x(t) + d with x(t) the integral of exp(a s) b over 0 ... t,
// and its slope c exp(a t) b, both from one exponential of the augmented
// matrix [[a, b], [0, 0]] t. A vouched grid (step_response.h, as fine as a
// plot's) only brackets each figure; bisection then closes the bracket to
// the last bits of t.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/result.h"
#include "system/state_space.h"

// A figure, or why there is none: `infinite` for one that grows without
// bound (an unstable response never settles), else "none".
struct StepFigure {
  std::optional<double> value;
  bool infinite = false;
  std::string reason;  // empty when there is a value
};

struct StepInfo {
  StepFigure finalValue;
  StepFigure riseTime;      // 10 % to 90 % of the final value, s
  StepFigure settlingTime;  // the last time |y - y_final| = 2 % of |y_final|, s
  StepFigure overshoot;     // the peak beyond the final value, % of it
  StepFigure undershoot;    // the largest excursion opposite to it, % of it
  StepFigure peak;          // the largest |y|, signed
  StepFigure peakTime;      // s
};

// The settling band, a share of the final value.
constexpr double kSettlingBand = 0.02;

// Every channel, input by input and within an input output by output
// (channel (i, j) at j * outputs + i). Fails when the response cannot be
// computed or vouched for on its grid.
Result<std::vector<StepInfo>> stepInfo(const StateSpace& system);
