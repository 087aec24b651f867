/*
 * Turns computed responses into the text of a gnuplot script. Each script sets the terminal,
 * writes the numbers into one inline block, $data, and then draws a multiplot whose cells have a
 * row for each output and a column for each input. Step and impulse responses share
 * responseScript, while bodeScript splits each cell into a magnitude and a phase panel. The plot
 * commands find their curves by column number, so those numbers must follow the order in which
 * writeDataBlock writes. gnuplot keeps settings from one panel to the next, so each panel sets
 * again, or unsets, what the one before it changed.
 */
#include "plot/plot_script.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "format/number_text.h"
#include "plot/plot_data.h"

namespace {

// Pixels: a cell of the grid, and the band above it for the title and each note.
constexpr int kCellWidth = 560;
constexpr int kStepCellHeight = 400;
// Taller than a step cell because it holds two panels, 300 pixels each.
constexpr int kBodeCellHeight = 600;
constexpr int kTitleBand = 40;
// writeHeading places the notes by this step as well, so the band and its text grow together.
constexpr int kNoteBand = 20;

// The length of the well-formed UTF-8 sequence at text[k], 0 when there is
// none: no overlong form, no surrogate, nothing beyond U+10FFFF.
size_t utf8Length(const std::string& text, size_t k) {
  // char may be signed, and a byte from 0x80 up would then be negative and miss the ranges below.
  const unsigned char lead = static_cast<unsigned char>(text[k]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned long code;
  // 0xc0 and 0xc1 are left out, as they could only begin overlong forms.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (text.size() - k < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[k + i]);
    if ((next & 0xc0) != 0x80) return 0;
    // Each further byte adds six bits: for ω, the bytes cf 89 give 0x0f, then 0x0f << 6 | 0x09 =
    // 0x3c9.
    code = code << 6 | (next & 0x3f);
  }
  // Indexed by length: the least code that needs so many bytes. e0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong.
  const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// U+0080 ... U+009F, the control characters beyond ASCII.
bool isC1Control(const std::string& text, size_t k) {
  // These characters are encoded as c2 80 to c2 9f; from c2 a0 on the characters are not controls.
  return static_cast<unsigned char>(text[k]) == 0xc2 && k + 1 < text.size() &&
         static_cast<unsigned char>(text[k + 1]) < 0xa0;
}

// A byte gnuplot's string constants take as it stands: ASCII letters and
// digits (whatever the locale), and a few marks no part of gnuplot gives a
// meaning within quotes.
bool isPlain(char c) {
  // strchr also finds the string's own terminating null, so '\0' has to be excluded first.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr(" .,-_/:()+", c) != nullptr);
}

}  // namespace

// The order matters: shownText must see the raw bytes, since after quoting they would be plain
// ASCII escapes and bad ones would go unnoticed.
std::string label(const std::string& text) { return gnuplotString(shownText(text)); }

// gnuplot takes NaN as an undefined point, so an infinite or undefined value leaves a gap in the
// curve.
std::string dataNumber(double value) { return std::isfinite(value) ? exactNumber(value) : "NaN"; }

void writeTerminal(std::ostream& out, PictureFormat format, PictureSize size) {
  // The titles and axis labels hold δ, ω and °, which need this encoding; "noenhanced" below keeps
  // "_" and "^" in names from being read as markup.
  out << "set encoding utf8\n";
  switch (format) {
    case PictureFormat::kPng:
      out << "set terminal pngcairo size " << size.width << "," << size.height
          << " noenhanced rounded font 'Sans,10' linewidth 1.5\n";
      break;
    case PictureFormat::kSvg:
      out << "set terminal svg size " << size.width << "," << size.height
          << " noenhanced rounded font 'Sans,10' linewidth 1.5\n";
      break;
    // Dividing by 100.0 keeps the fraction: 560 pixels become 5.6 inches.
    case PictureFormat::kPdf:
      // Inches, at 100 pixels each.
      out << "set terminal pdfcairo size " << size.width / 100.0 << "," << size.height / 100.0
          << " noenhanced rounded font 'Sans,8' linewidth 1.5\n";
      break;
  }
}

namespace {

// The first column and then, for each chosen channel in turn, its value in
// each of `columns`.
void writeDataBlock(std::ostream& out, const Eigen::VectorXd& x,
                    const std::vector<const Eigen::MatrixXd*>& columns, size_t channels) {
  // A named block can be read by several plot commands, so the numbers are written once for all
  // the panels.
  out << "$data << EOD\n";
  for (Eigen::Index k = 0; k < x.size(); ++k) {
    out << dataNumber(x(k));
    // Channels outside, matrices inside: with two matrices, channel 0 fills columns 2 and 3 and
    // channel 1 columns 4 and 5.
    for (size_t c = 0; c < channels; ++c) {
      for (const Eigen::MatrixXd* m : columns) out << " " << dataNumber((*m)(k, c));
    }
    out << "\n";
  }
  out << "EOD\n";
}

}  // namespace

std::string fraction(double value) {
  std::ostringstream text;
  text.precision(6);
  text << value;
  return text.str();
}

void writeBox(std::ostream& out, const Box& box) {
  out << "set origin " << fraction(box.x) << "," << fraction(box.y) << "\nset size "
      << fraction(box.width) << "," << fraction(box.height) << "\n";
}

namespace {

// The cell of the grid at `row`, `column` under the band of the title.
Box cellBox(const ChannelChoice& choice, PictureSize size, int band, int row, int column) {
  const double width = 1.0 / choice.inputs.size();
  // The cast avoids an integer division. For two outputs and no notes in a step plot, the height
  // is 840 and the band 40, so each row gets (1 - 40/840) / 2 = 0.47619.
  const double height = (1.0 - static_cast<double>(band) / size.height) / choice.outputs.size();
  // gnuplot measures y from the bottom, so row 0 has the highest origin and the last row ends at
  // 0.
  return {column * width, 1.0 - static_cast<double>(band) / size.height - (row + 1) * height, width,
          height};
}

}  // namespace

int band(size_t notes) { return kTitleBand + kNoteBand * static_cast<int>(notes); }

void writeHeading(std::ostream& out, const PlotLabels& labels, PictureSize size) {
  double y = 1.0 - 16.0 / size.height;
  // Numbers from 101 up keep the heading clear of label 1, which writePlot sets and unsets for
  // itself.
  out << "set label 101 " << label(labels.title) << " at screen 0.5," << fraction(y)
      << " center font 'Sans,12'\n";
  for (size_t k = 0; k < labels.notes.size(); ++k) {
    y = 1.0 - (38.0 + kNoteBand * k) / size.height;
    out << "set label " << 102 + k << " " << label(labels.notes[k]) << " at screen 0.5,"
        << fraction(y) << " center\n";
  }
}

void endHeading(std::ostream& out, const PlotLabels& labels) {
  // Labels are drawn again with every plot of a multiplot, so they are removed after the first
  // one. The <= counts the title too: two notes mean labels 101 to 103.
  for (size_t k = 0; k <= labels.notes.size(); ++k) out << "unset label " << 101 + k << "\n";
}

namespace {

// One panel's plot of data column `column`; a column without a single
// finite value, which gnuplot refuses to plot, says `empty` instead.
void writePlot(std::ostream& out, const Eigen::MatrixXd& values, size_t channel, int column,
               const std::string& empty) {
  if (!values.col(channel).array().isFinite().any()) {
    // The constant 2 lies outside the range -1 to 1, so only the frame and the message show. The
    // label and the range are undone at once, or the next panel would inherit them.
    out << "set yrange [-1:1]\nset label 1 " << label(empty)
        << " at graph 0.5, 0.5 center\nplot 2 notitle\nunset label 1\nset autoscale y\n";
    return;
  }
  out << "plot $data using 1:" << column << " with lines linewidth 2 notitle\n";
}

}  // namespace

void writeStyle(std::ostream& out) {
  // Fixed side margins make the frames of panels above one another line up, whatever the width of
  // their tick numbers.
  out << "set grid xtics ytics mxtics lt 1 lc rgb '#c0c0c0' lw 0.5, lt 1 lc rgb '#e4e4e4' lw 0.5\n"
         "unset key\nset lmargin 11\nset rmargin 4\n";
}

namespace {

// Phase ticks at 45 or 90 degrees when the panel's phases span a few of them.
std::string phaseTicks(const Eigen::MatrixXd& phase, size_t channel) {
  // Starting from infinity and its negative, a column without finite values gives a span of minus
  // infinity and ends at autofreq.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (Eigen::Index k = 0; k < phase.rows(); ++k) {
    const double value = phase(k, channel);
    if (!std::isfinite(value)) continue;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // A span of 180 degrees gets about four steps of 45; one of 540 gets six of 90.
  if (high - low >= 90 && high - low <= 360) return "set ytics 45\n";
  if (high - low > 360 && high - low <= 720) return "set ytics 90\n";
  return "set ytics autofreq\n";
}

}  // namespace

std::string gnuplotString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (isPlain(c)) {
      quoted += c;
    } else if (byte == 0) {
      quoted += '?';
    } else {
      // A backslash, a 0 and three octal digits: a double quote, byte 34, becomes \0042 and cannot
      // end the string. The fixed width keeps a digit that follows from being read as part of the
      // escape.
      const char escape[] = {'\\', '0', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
      // The array has no terminating null, so its size is passed along.
      quoted.append(escape, sizeof escape);
    }
  }
  return quoted + "\"";
}

std::string shownText(const std::string& text) {
  std::string shown;
  size_t k = 0;
  while (k < text.size()) {
    const size_t length = utf8Length(text, k);
    const unsigned char byte = static_cast<unsigned char>(text[k]);
    // Only one byte is skipped, so reading resumes at the next well-formed character; each bad
    // byte shows as one "?".
    if (length == 0) {
      shown += '?';
      ++k;
      continue;
    }
    // A line break or other control character becomes one "?", even a C1 control of two bytes,
    // since k moves on by the whole length.
    const bool control = byte < 0x20 || byte == 0x7f || isC1Control(text, k);
    shown.append(control ? std::string("?") : text.substr(k, length));
    k += length;
  }
  return shown;
}

PictureSize pictureSize(const ChannelChoice& choice, size_t notes, PlotKind kind) {
  // Any kind but kStep gets the tall cell; responseScript passes kStep for impulse responses too.
  const int cell = kind == PlotKind::kStep ? kStepCellHeight : kBodeCellHeight;
  // A step plot with two inputs, one output and one note is 1120 by 400 + 60 = 460 pixels.
  return {kCellWidth * static_cast<int>(choice.inputs.size()),
          cell * static_cast<int>(choice.outputs.size()) + band(notes)};
}

namespace {

// A step or impulse response (`what`), with each channel's impulse at 0
// named in its panel where `delta` has one.
std::string responseScript(const StepResponse& response, const ChannelChoice& choice,
                           const PlotLabels& labels, PictureFormat format, const std::string& what,
                           const std::vector<double>& delta) {
  const PictureSize size = pictureSize(choice, labels.notes.size(), PlotKind::kStep);
  std::ostringstream out;
  writeTerminal(out, format, size);
  writeDataBlock(out, response.t, {&response.y}, choice.channels.size());
  out << "set multiplot\n";
  writeStyle(out);
  writeHeading(out, labels, size);
  // Reads the last time, so the response must have at least one sample.
  out << "set xrange [0:" << dataNumber(response.t(response.t.size() - 1)) << "]\n"
      << "set tmargin 2\nset bmargin 3.5\n";
  const int lastRow = static_cast<int>(choice.outputs.size()) - 1;
  for (size_t k = 0; k < choice.channels.size(); ++k) {
    const ChosenChannel& channel = choice.channels[k];
    writeBox(out, cellBox(choice, size, band(labels.notes.size()), channel.row, channel.column));
    // An impulse at 0 is named in the title, where no curve hides it.
    std::string title =
        channel.name + ": " + what + " on " + channel.name.substr(channel.name.find('/') + 1);
    // A step response passes an empty list and never gets this text; an impulse of 0 is not
    // mentioned either.
    if (k < delta.size() && delta[k] != 0)
      title += ", and " + numberText(delta[k], kShortDigits) + " δ(t) at t = 0, not drawn";
    // The part before the first slash names the vertical axis, and the part after it ends the
    // title: "Y/R" gives "Y" and "step on R".
    out << "set title " << label(title) << "\nset ylabel "
        << label(channel.name.substr(0, channel.name.find('/'))) << "\n"
        << (channel.row == lastRow ? "set xlabel 't (s)'\n" : "unset xlabel\n");
    // Column 1 is the time, so channel k is in column 2 + k.
    writePlot(out, response.y, k, static_cast<int>(2 + k), "no finite values");
    if (k == 0) endHeading(out, labels);
  }
  out << "unset multiplot\n";
  return out.str();
}

}  // namespace

std::string stepScript(const StepResponse& response, const ChannelChoice& choice,
                       const PlotLabels& labels, PictureFormat format) {
  return responseScript(response, choice, labels, format, "step", {});
}

std::string impulseScript(const StepResponse& response, const std::vector<double>& delta,
                          const ChannelChoice& choice, const PlotLabels& labels,
                          PictureFormat format) {
  return responseScript(response, choice, labels, format, "impulse", delta);
}

std::string bodeScript(const FrequencyResponse& response, const ChannelChoice& choice,
                       const PlotLabels& labels, PictureFormat format) {
  const PictureSize size = pictureSize(choice, labels.notes.size(), PlotKind::kBode);
  std::ostringstream out;
  writeTerminal(out, format, size);
  // Columns: w, then per channel its magnitude and its phase.
  writeDataBlock(out, response.w, {&response.magnitudeDb, &response.phaseDeg},
                 choice.channels.size());
  out << "set multiplot\n";
  writeStyle(out);
  writeHeading(out, labels, size);
  // On a logarithmic axis the first frequency must be above 0, and both ends are read, so the
  // response cannot be empty.
  out << "set logscale x\nset xrange [" << dataNumber(response.w(0)) << ":"
      << dataNumber(response.w(response.w.size() - 1)) << "]\n";
  const int lastRow = static_cast<int>(choice.outputs.size()) - 1;
  for (size_t k = 0; k < choice.channels.size(); ++k) {
    const ChosenChannel& channel = choice.channels[k];
    Box cell = cellBox(choice, size, band(labels.notes.size()), channel.row, channel.column);
    // The magnitude in the upper half; its frequency axis is the phase
    // panel's, whose numbers are shown once, below.
    cell.height /= 2;
    // Copied after the halving, so both panels have half the height; this one moves up by that
    // half, and `cell` stays as the lower one.
    Box magnitude = cell;
    magnitude.y += cell.height;
    writeBox(out, magnitude);
    out << "set title " << label(channel.name) << "\nset tmargin 2\nset bmargin 0.5\n"
        << "set format x ''\nunset xlabel\nset ylabel 'magnitude (dB)'\n";
    // A gain of zero is minus infinity in dB, so a channel that is zero throughout has no finite
    // value to plot and shows this text.
    writePlot(out, response.magnitudeDb, k, static_cast<int>(2 + 2 * k), "zero at every frequency");
    if (k == 0) endHeading(out, labels);
    writeBox(out, cell);
    // Undoes the magnitude panel's title, margins and empty number format, which would otherwise
    // carry over.
    out << "unset title\nset tmargin 0.5\nset bmargin 3.5\nset format x '%g'\n"
        << (channel.row == lastRow ? "set xlabel 'ω (rad/s)'\n" : "unset xlabel\n")
        << "set ylabel 'phase (°)'\n"
        << phaseTicks(response.phaseDeg, k);
    writePlot(out, response.phaseDeg, k, static_cast<int>(3 + 2 * k), "zero at every frequency");
    // Without this the next channel's magnitude panel would keep the phase's steps of 45 or 90.
    out << "set ytics autofreq\n";
  }
  out << "unset multiplot\n";
  return out.str();
}
