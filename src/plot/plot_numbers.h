// The numbers a plot draws or prints, for the chosen channels only: the
// grid of times or frequencies (as asked, or the default spans and grids),
// the responses, checked, and their columns in the order of the chosen
// channels. A response that cannot be vouched for is refused, naming the
// channel and the time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/frequency_response.h"
#include "analysis/step_response.h"
#include "plot/channel_choice.h"
#include "support/result.h"
#include "system/state_space.h"

// What the user asked for: a span or range and a count, each optional.
struct PlotRequest {
  std::optional<double> time;               // --time
  std::optional<double> freqLow, freqHigh;  // --freq
  std::optional<int> points;                // --points
};

// The counts without --points: the least a step grid has, and the Bode
// diagram's log-spaced frequencies.
constexpr int kStepPoints = 500;
constexpr int kBodePoints = 400;

struct StepNumbers {
  StepResponse response;  // column k for choice.channels[k]
  // When the default grid stopped at its most samples before resolving
  // every oscillation: what to tell, on standard error and in the picture.
  std::optional<std::string> note;
};

// `system` is the whole system, `choice` its channels to compute.
Result<StepNumbers> stepNumbers(const StateSpace& system, const ChannelChoice& choice,
                                const PlotRequest& request);

// The impulse response c e^(at) b of the chosen channels, on the grid, to
// the accuracy and with the refusals of the step response. A channel with a
// feedthrough d has besides an impulse d delta(t) at t = 0, which a grid
// cannot show: its weight, 0 for none, beside each column.
struct ImpulseNumbers {
  StepNumbers numbers;
  std::vector<double> delta;  // for choice.channels[k]
};
Result<ImpulseNumbers> impulseNumbers(const StateSpace& system, const ChannelChoice& choice,
                                      const PlotRequest& request);

// The same for a Bode diagram, the phase of each channel taken within 180
// degrees of its track (plot/phase_reference.h).
Result<FrequencyResponse> bodeNumbers(const StateSpace& system, const ChannelChoice& choice,
                                      const PlotRequest& request);

// The same for a system of its own, all its channels, every sample shown
// vouched for (vouchedFrequencyResponse) or the whole refused, naming the
// channel by `names`: the loop transfer of a loop, or its sensitivities S
// and T.
Result<FrequencyResponse> loopNumbers(const StateSpace& system, const PlotRequest& request,
                                      const std::vector<std::string>& names);
