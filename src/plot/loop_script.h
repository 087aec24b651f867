// The gnuplot scripts of a loop's other charts: the Nichols chart, gain in
// dB against phase in degrees over the M-circles of constant |T|; the Bode
// diagram of L with its margins marked; and |S| and |T| of the loop closed.
#pragma once

#include <optional>
#include <string>

#include "analysis/peak_gain.h"
#include "plot/loop_chart.h"
#include "plot/plot_script.h"

// The gain range a Nichols chart shows, in dB: the curve's, cut to 80 dB
// either side of 0 (beyond which no M-circle is told apart from the axes)
// unless that would leave none of it, and reaching at least 20 dB either
// side of 0 for the M-circles around the critical point; in whole tens.
struct GainRange {
  double low, high;
};
GainRange nicholsGainRange(const FrequencyResponse& response);

std::string nicholsScript(const LoopChart& chart, const PlotLabels& labels, PictureFormat format);

// With `marks` every gain margin as a line from L's gain up to 0 dB at its
// frequency, every phase margin as one from -180 degrees (mod 360) to L's
// phase, the smallest of each labelled.
std::string loopBodeScript(const LoopChart& chart, bool marks, const PlotLabels& labels,
                           PictureFormat format);

// `st` holds |S| in column 0 and |T| in column 1; each peak marked and
// labelled: `peaks` as computed exactly, or without them (a closed loop with
// a pole on the axis) the largest sample.
struct SensitivityPeaks {
  std::optional<PeakGain> s, t;
};
std::string sensitivityScript(const FrequencyResponse& st, const SensitivityPeaks& peaks,
                              const PlotLabels& labels, PictureFormat format);
