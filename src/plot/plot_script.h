// The gnuplot scripts that draw a step response or a Bode diagram: the
// numbers inline as a data block, then a grid of panels, one row per output
// and one column per input, each channel (output/input pair) in its own
// panel with its own y axis, so that a small response beside a large one is
// still seen; under the picture's title a line or two of notes (the
// stability verdict). The picture goes to gnuplot's standard output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/frequency_response.h"
#include "analysis/step_response.h"
#include "plot/channel_choice.h"
#include "plot/plot_options.h"

struct PlotLabels {
  std::string title;               // of the whole picture
  std::vector<std::string> notes;  // the lines under it
};

// The panels of `choice`, each drawing column k of `response` for channel k
// of choice.channels; a cell of the grid without a chosen channel stays
// empty.
std::string stepScript(const StepResponse& response, const ChannelChoice& choice,
                       const PlotLabels& labels, PictureFormat format);

// The same for an impulse response, column k's impulse delta[k] delta(t) at
// t = 0 (where not 0) named in its panel, not drawn.
std::string impulseScript(const StepResponse& response, const std::vector<double>& delta,
                          const ChannelChoice& choice, const PlotLabels& labels,
                          PictureFormat format);

// Per channel a magnitude panel above a phase panel, on the same
// logarithmic frequency axis; columns k of the magnitudes and phases for
// channel k of choice.channels.
std::string bodeScript(const FrequencyResponse& response, const ChannelChoice& choice,
                       const PlotLabels& labels, PictureFormat format);

// The size of the picture of `choice`, in pixels (for PDF, hundredths of an
// inch): per cell 560 wide and 400 high for a step response, 600 high for a
// Bode diagram, and a band above for the title and the notes.
struct PictureSize {
  int width = 0, height = 0;
};
PictureSize pictureSize(const ChannelChoice& choice, size_t notes, PlotKind kind);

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

// The pieces every picture's script is made of.

// A text of the picture, as it can be shown, as a gnuplot string.
std::string label(const std::string& text);
// Every number exact, and gnuplot's own word for a value it should not draw.
std::string dataNumber(double value);
// A number of the script, short: positions on the screen.
std::string fraction(double value);
void writeTerminal(std::ostream& out, PictureFormat format, PictureSize size);
// Where a panel goes, in fractions of the picture.
struct Box {
  double x, y, width, height;
};
void writeBox(std::ostream& out, const Box& box);
// The height of the band above the panels for the title and `notes` lines.
int band(size_t notes);
// The title and the notes under it, drawn with the first panel only; then
// ended after it.
void writeHeading(std::ostream& out, const PlotLabels& labels, PictureSize size);
void endHeading(std::ostream& out, const PlotLabels& labels);
// Gridlines, no key (a panel's title names its one line), and the same
// margins in every panel so that axes one above the other line up.
void writeStyle(std::ostream& out);
