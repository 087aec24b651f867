// The gnuplot scripts that draw a step response or a Bode diagram: the
// numbers inline as a data block, one panel per input, one line per output
// named after it, titles, axis labels with units and a grid. The picture goes
// to gnuplot's standard output.
#pragma once

#include <string>
#include <vector>

#include "analysis/frequency_response.h"
#include "plot/plot_options.h"
#include "analysis/step_response.h"

struct PlotLabels {
  std::string title;  // of the whole picture
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

// Panels side by side, one per input.
std::string stepScript(const StepResponse& response, const PlotLabels& labels,
                       PictureFormat format);

// Per input a magnitude panel above a phase panel, on the same logarithmic
// frequency axis.
std::string bodeScript(const FrequencyResponse& response, const PlotLabels& labels,
                       PictureFormat format);

// `text` as a gnuplot string in single quotes, which gnuplot takes as it
// stands apart from a doubled quote; control characters, which could end the
// script's line, become '?'.
std::string gnuplotString(const std::string& text);
