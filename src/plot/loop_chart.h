// What every chart of a loop transfer L draws: its vouched samples on the
// Bode diagram's grid, as gain and phase and as complex values, its poles
// on the imaginary axis, its margins; and the sensitivities of the loop
// closed, S = 1 / (1 + L) and T = L / (1 + L), as a system of their own.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "analysis/frequency_response.h"
#include "loop/margins.h"
#include "plot/nyquist_curve.h"
#include "plot/plot_numbers.h"
#include "support/result.h"
#include "system/state_space.h"

struct LoopChart {
  FrequencyResponse response;                // one column, L: dB and degrees on its track
  std::vector<std::complex<double>> values;  // L(j w) at response.w
  std::vector<AxisPole> poles;
  Margins margins;
};

// The chart of `loop` (one input, one output) on the grid `request` asks
// for; fails, saying why, where a sample cannot be vouched for.
Result<LoopChart> loopChart(const StateSpace& loop, const Margins& margins,
                            const PlotRequest& request);

// S over T, one input and two outputs, the loop closed by unit negative
// feedback (loop/closed_loop.h). Fails when 1 + d is 0 (the loop has no
// closed form).
Result<StateSpace> sensitivities(const StateSpace& loop);

// The phase of `response` (column 0) at `w`, taken linearly between its
// samples on a log axis; NaN outside them.
double phaseAt(const FrequencyResponse& response, double w);

// The margins in a line: "gain margin 6 (15.6 dB) at 1.41 rad/s, phase
// margin 53.4° at 0.446 rad/s", the smallest of each kind; "none" where
// there is no crossover; and how many others there are.
std::string marginsText(const Margins& margins);
