#include "plot/plot_script.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "plot/plot_data.h"

namespace {

constexpr int kPanelWidth = 640;  // pixels, per input
constexpr int kStepHeight = 480;
constexpr int kBodeHeight = 720;

// The length of the well-formed UTF-8 sequence at text[k], 0 when there is
// none: no overlong form, no surrogate, nothing beyond U+10FFFF.
size_t utf8Length(const std::string& text, size_t k) {
  const unsigned char lead = static_cast<unsigned char>(text[k]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned long code;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - k < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[k + i]);
    if ((next & 0xc0) != 0x80) return 0;
    code = code << 6 | (next & 0x3f);
  }
  const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// U+0080 ... U+009F, the control characters beyond ASCII.
bool isC1Control(const std::string& text, size_t k) {
  return static_cast<unsigned char>(text[k]) == 0xc2 && k + 1 < text.size() &&
         static_cast<unsigned char>(text[k + 1]) < 0xa0;
}

// A byte gnuplot's string constants take as it stands: ASCII letters and
// digits (whatever the locale), and a few marks no part of gnuplot gives a
// meaning within quotes.
bool isPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr(" .,-_/:()+", c) != nullptr);
}

// A text of the picture, as it can be shown, as a gnuplot string.
std::string label(const std::string& text) { return gnuplotString(shownText(text)); }

// Every number exact, and gnuplot's own word for a value it should not draw.
std::string dataNumber(double value) { return std::isfinite(value) ? exactNumber(value) : "NaN"; }

void writeTerminal(std::ostream& out, PictureFormat format, int width, int height) {
  out << "set encoding utf8\n";
  switch (format) {
    case PictureFormat::kPng:
      out << "set terminal pngcairo size " << width << "," << height
          << " noenhanced font 'Sans,10' linewidth 1.5\n";
      break;
    case PictureFormat::kSvg:
      out << "set terminal svg size " << width << "," << height
          << " noenhanced font 'Sans,10' linewidth 1.5\n";
      break;
    case PictureFormat::kPdf:
      // Inches, at 100 pixels each.
      out << "set terminal pdfcairo size " << width / 100.0 << "," << height / 100.0
          << " noenhanced font 'Sans,8' linewidth 1.5\n";
      break;
  }
}

// The columns as a data block: the first column and then `rows x columns`.
void writeDataBlock(std::ostream& out, const Eigen::VectorXd& x,
                    const std::vector<const Eigen::MatrixXd*>& columns) {
  out << "$data << EOD\n";
  for (Eigen::Index k = 0; k < x.size(); ++k) {
    out << dataNumber(x(k));
    for (Eigen::Index c = 0; c < columns[0]->cols(); ++c) {
      for (const Eigen::MatrixXd* m : columns) out << " " << dataNumber((*m)(k, c));
    }
    out << "\n";
  }
  out << "EOD\n";
}

struct Line {
  int column;  // in the data block, from 1
  std::string title;
  bool drawable;  // has at least one finite value
};

// One panel's plot command. A line without a single finite value keeps its
// place in the key, with `undrawn` after its name; a panel of nothing but
// such lines, which gnuplot refuses, says `empty` instead.
void writePlot(std::ostream& out, const std::vector<Line>& lines, const std::string& undrawn,
               const std::string& empty) {
  if (std::none_of(lines.begin(), lines.end(), [](const Line& l) { return l.drawable; })) {
    out << "set yrange [-1:1]\nset label 1 " << label(empty)
        << " at graph 0.5, 0.5 center\nplot 2 notitle\nunset label 1\nset autoscale y\n";
    return;
  }
  out << "plot ";
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string title = lines[i].title + (lines[i].drawable ? "" : " " + undrawn);
    out << (i ? ", " : "") << "$data using 1:" << lines[i].column
        << " with lines linewidth 2 title " << label(title);
  }
  out << "\n";
}

// The lines of output 0 ... p-1 for input j; `first` is the data column of
// channel 0, `stride` the columns per channel.
std::vector<Line> panelLines(const Eigen::MatrixXd& values, const std::vector<std::string>& outputs,
                             int j, int first, int stride) {
  const int p = static_cast<int>(outputs.size());
  std::vector<Line> lines;
  for (int i = 0; i < p; ++i) {
    const int channel = j * p + i;
    lines.push_back(
        {first + stride * channel, outputs[i], values.col(channel).array().isFinite().any()});
  }
  return lines;
}

// Gridlines, the key outside the curves, and the same left margin in every
// panel so that axes one above the other line up.
void writeStyle(std::ostream& out) {
  out << "set grid xtics ytics mxtics lt 1 lc rgb '#c0c0c0' lw 0.5, lt 1 lc rgb '#e4e4e4' lw 0.5\n"
         "set key outside right top\nset lmargin 10\n";
}

// Phase ticks at 45 or 90 degrees when the panel's phases span a few of them.
std::string phaseTicks(const Eigen::MatrixXd& phase, int first, int count) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (int column = first; column < first + count; ++column) {
    for (Eigen::Index k = 0; k < phase.rows(); ++k) {
      double value = phase(k, column);
      if (!std::isfinite(value)) continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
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
      const char escape[] = {'\\', '0', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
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
    if (length == 0) {
      shown += '?';
      ++k;
      continue;
    }
    const bool control = byte < 0x20 || byte == 0x7f || isC1Control(text, k);
    shown.append(control ? std::string("?") : text.substr(k, length));
    k += length;
  }
  return shown;
}

std::string stepScript(const StepResponse& response, const PlotLabels& labels,
                       PictureFormat format) {
  const int m = static_cast<int>(labels.inputs.size());
  std::ostringstream out;
  writeTerminal(out, format, kPanelWidth * m, kStepHeight);
  writeDataBlock(out, response.t, {&response.y});
  out << "set multiplot layout 1," << m << " title " << label(labels.title) << "\n";
  writeStyle(out);
  out << "set xrange [0:" << dataNumber(response.t(response.t.size() - 1)) << "]\n"
      << "set xlabel 't (s)'\nset ylabel 'response'\n";
  for (int j = 0; j < m; ++j) {
    out << "set title " << label("Unit step on " + labels.inputs[j]) << "\n";
    writePlot(out, panelLines(response.y, labels.outputs, j, 2, 1), "(not finite)",
              "no finite values");
  }
  out << "unset multiplot\n";
  return out.str();
}

std::string bodeScript(const FrequencyResponse& response, const PlotLabels& labels,
                       PictureFormat format) {
  const int m = static_cast<int>(labels.inputs.size());
  const int p = static_cast<int>(labels.outputs.size());
  std::ostringstream out;
  writeTerminal(out, format, kPanelWidth * m, kBodeHeight);
  // Columns: w, then per channel its magnitude and its phase.
  writeDataBlock(out, response.w, {&response.magnitudeDb, &response.phaseDeg});
  out << "set multiplot layout 2," << m << " columnsfirst title " << label(labels.title) << "\n";
  writeStyle(out);
  out << "set logscale x\nset xrange [" << dataNumber(response.w(0)) << ":"
      << dataNumber(response.w(response.w.size() - 1)) << "]\n";
  for (int j = 0; j < m; ++j) {
    // The magnitude panel's frequency axis is the phase panel's: its numbers
    // are shown once, below.
    out << "set title " << label("Input " + labels.inputs[j]) << "\n"
        << "set format x ''\nunset xlabel\nset ylabel 'magnitude (dB)'\n";
    writePlot(out, panelLines(response.magnitudeDb, labels.outputs, j, 2, 2), "(exactly 0)",
              "zero at every frequency");
    out << "unset title\nset format x '%g'\nset xlabel 'ω (rad/s)'\nset ylabel 'phase (°)'\n"
        << phaseTicks(response.phaseDeg, j * p, p);
    writePlot(out, panelLines(response.phaseDeg, labels.outputs, j, 3, 2), "(exactly 0)",
              "zero at every frequency");
    out << "set ytics autofreq\n";
  }
  out << "unset multiplot\n";
  return out.str();
}
