// The gnuplot scripts that draw a step response or a Bode diagram: the
// numbers inline as a data block, one panel per input, one line per output
// named after it, titles, axis labels with units and a grid. The picture goes
// to gnuplot's standard output.
#pragma once

#include <string>
#include <vector>

#include "analysis/frequency_response.h"
#include "analysis/step_response.h"
#include "plot/plot_options.h"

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

// `text` as a gnuplot string constant that gnuplot reads back byte for byte:
// in double quotes, each byte but letters, digits, the space and . , - _ / :
// ( ) + as an octal escape of four digits, \0ooo, which gnuplot reads whole
// whatever follows. So no quote, backslash, backquote (a command, within
// double quotes), @ (a macro) or line end reaches gnuplot's scanner as
// itself; its single quotes are no way, since gnuplot 5.4 misreads two
// doubled quotes in a row. A NUL, which ends every gnuplot string, is '?'.
std::string gnuplotString(const std::string& text);

// `text` as a picture can show it: each control character, and each byte
// that is no part of well-formed UTF-8, becomes one '?'. The SVG terminal copies
// both into its XML, which is then no XML; cairo cannot lay out either.
std::string shownText(const std::string& text);
