/*
 * Writes the gnuplot scripts of the Nichols chart, the Bode diagram of L and the chart of |S| and
 * |T|, returned as text. Each script sets the terminal first, and puts its numbers in named data
 * blocks and its ranges and marks ahead of the plot command that uses them, because gnuplot draws
 * with what has been set by then. Arrows and labels are told apart by number: margins from 20,
 * M-circles from 30, peaks from 40, the 0 dB line at 50, critical phases from 60. A new mark has
 * to keep clear of these.
 */
#include "plot/loop_script.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "format/number_text.h"
#include "plot/m_circles.h"

namespace {

constexpr int kWidth = 800;
constexpr int kChartHeight = 640;
constexpr double kGainLimit = 80;  // dB

// Starts out inverted, low above high, so that the first value sets both ends and any() stays
// false until there is one.
struct Extent {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool any() const { return low <= high; }
};

Extent extentOf(const Eigen::MatrixXd& values, Eigen::Index column) {
  Extent e;
  for (Eigen::Index k = 0; k < values.rows(); ++k) {
    const double v = values(k, column);
    if (!std::isfinite(v)) continue;
    e.low = std::min(e.low, v);
    e.high = std::max(e.high, v);
  }
  return e;
}

// The phases of the chart: the curve's, reaching the critical point nearest
// it, in whole multiples of 45 degrees.
Extent phaseRange(const FrequencyResponse& r) {
  Extent e = extentOf(r.phaseDeg, 0);
  if (!e.any()) return {-360, 0};
  // The middle of the curve picks the copy of -180. Phases from -269 to -91 have their middle at
  // -180, which stays, and the range becomes -270 to -90; a curve centred on 150 takes 180
  // instead.
  const double critical = -180 + 360 * std::round((0.5 * (e.low + e.high) + 180) / 360);
  e.low = std::floor(std::min(e.low, critical - 45) / 45) * 45;
  e.high = std::ceil(std::max(e.high, critical + 45) / 45) * 45;
  return e;
}

std::string critical(double phase) { return dataNumber(phase) + " 0\n"; }

// The label of an M-circle: closed ones on their top, the others where
// they leave the chart on the left.
void writeMLabel(std::ostream& out, int tag, const MCircle& circle, const Extent& phases,
                 const GainRange& gains) {
  const NicholsPoint* at = nullptr;
  for (const auto& piece : circle.pieces) {
    for (const NicholsPoint& p : piece) {
      if (p.phase < phases.low || p.phase > phases.high || p.db < gains.low || p.db > gains.high) {
        continue;
      }
      // The strict comparison keeps the first of equal points, so of closed circles repeated every
      // 360 degrees the leftmost whose top is in view gets the label.
      const bool better = !at || (circle.db > 0 ? p.db > at->db : p.phase < at->phase);
      if (better) at = &p;
    }
  }
  if (!at) return;
  out << "set label " << tag << " " << label(numberText(circle.db, 3) + " dB") << " at "
      << dataNumber(at->phase) << "," << dataNumber(at->db)
      << (circle.db > 0 ? " center offset 0,0.6" : " left offset 0.3,0.4")
      << " tc rgb '#8a6d3b' font 'Sans,8'\n";
}

// Column 1 of the block is x, and column c of y becomes gnuplot's column c + 2, which the plot
// commands rely on with 1:2 and 1:3. y needs a row for each x.
void writeLine(std::ostream& out, const Eigen::VectorXd& x, const Eigen::MatrixXd& y,
               const char* name) {
  out << "$" << name << " << EOD\n";
  for (Eigen::Index k = 0; k < x.size(); ++k) {
    out << dataNumber(x(k));
    for (Eigen::Index c = 0; c < y.cols(); ++c) out << " " << dataNumber(y(k, c));
    out << "\n";
  }
  out << "EOD\n";
}

// The curve of L, broken where its phase turns by more than 90 degrees
// between two samples: through a zero or a pole on the imaginary axis, where
// its gain goes to minus or plus infinity, not straight across.
void writeNicholsCurve(std::ostream& out, const FrequencyResponse& r) {
  out << "$loop << EOD\n";
  for (Eigen::Index k = 0; k < r.w.size(); ++k) {
    // A blank line in a data block makes gnuplot lift the pen: a step from -100 to 80 starts a new
    // stroke.
    if (k > 0 && std::abs(r.phaseDeg(k, 0) - r.phaseDeg(k - 1, 0)) > 90) out << "\n";
    out << dataNumber(r.phaseDeg(k, 0)) << " " << dataNumber(r.magnitudeDb(k, 0)) << "\n";
  }
  out << "EOD\n";
}

// The crossings that make the margins, each at the phase drawn there: the
// gain crossovers at 0 dB, the phase crossovers at their gain.
void writeNicholsMargins(std::ostream& out, const LoopChart& chart) {
  // Both blocks are written even when they stay empty, since the plot command names them.
  out << "$pm << EOD\n";
  for (const PhaseMargin& p : chart.margins.phase) {
    const double phase = phaseAt(chart.response, p.w);
    if (std::isfinite(phase)) out << dataNumber(phase) << " 0\n";
  }
  out << "EOD\n$gm << EOD\n";
  for (const GainMargin& g : chart.margins.gain) {
    const double phase = phaseAt(chart.response, g.w);
    // g.db is how far L lies below 0 dB, so a margin of 15.6 dB is drawn at -15.6.
    if (std::isfinite(phase)) out << dataNumber(phase) << " " << dataNumber(-g.db) << "\n";
  }
  out << "EOD\n";
}

// The multiple of 360 degrees below or above `phase` at which -180 lies nearest.
double criticalNear(double phase) { return -180 + 360 * std::round((phase + 180) / 360); }

// A line of a margin, from one value to another at the frequency, in the
// colour of its kind, and its label beside it.
void writeMark(std::ostream& out, int tag, double w, double from, double to, const char* colour,
               const std::string* text) {
  // The arrowhead is at `to`. Without text just the arrow is drawn; gnuplot numbers arrows and
  // labels separately, so both can use the same tag.
  out << "set arrow " << tag << " from " << dataNumber(w) << "," << dataNumber(from) << " to "
      << dataNumber(w) << "," << dataNumber(to) << " head filled size screen 0.01,25 lw 2 lc rgb '"
      << colour << "' front\n";
  if (text) {
    out << "set label " << tag << " " << label(*text) << " at " << dataNumber(w) << ","
        << dataNumber(0.5 * (from + to)) << " left offset 1,0 tc rgb '" << colour << "' front\n";
  }
}

void writeGainMarks(std::ostream& out, const Margins& margins) {
  for (size_t k = 0; k < margins.gain.size(); ++k) {
    const GainMargin& g = margins.gain[k];
    const std::string text =
        "GM " + numberText(g.db, 3) + " dB at " + numberText(g.w, 3) + " rad/s";
    const bool named = margins.smallestGain == k;
    writeMark(out, 20 + static_cast<int>(k), g.w, -g.db, 0, "#b00000", named ? &text : nullptr);
  }
}

void writePhaseMarks(std::ostream& out, const LoopChart& chart) {
  const Margins& margins = chart.margins;
  for (size_t k = 0; k < margins.phase.size(); ++k) {
    const PhaseMargin& p = margins.phase[k];
    const double phase = phaseAt(chart.response, p.w);
    if (!std::isfinite(phase)) continue;
    const std::string text =
        "PM " + numberText(p.degrees, 3) + "° at " + numberText(p.w, 3) + " rad/s";
    const bool named = margins.smallestPhase == k;
    // Taking the margin from the phase gives the critical line it is measured from: -126.6 - 53.4
    // = -180.
    writeMark(out, 20 + static_cast<int>(k), p.w, phase - p.degrees, phase, "#006000",
              named ? &text : nullptr);
  }
}

// gnuplot keeps arrows and labels from one plot of a multiplot to the next, so the gain marks
// would otherwise show up in the phase panel.
void clearMarks(std::ostream& out, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    out << "unset arrow " << 20 + k << "\nunset label " << 20 + k << "\n";
  }
}

// Horizontal lines at -180 degrees and every 360 from it within `phases`.
void writeCriticalPhases(std::ostream& out, const Extent& phases) {
  int tag = 60;
  // The start is at most 180 degrees from phases.low - 360, hence below the range, so no line is
  // missed: for -268 to -91 it is -540, which is skipped, and then -180 is drawn.
  for (double p = criticalNear(phases.low - 360); p <= phases.high; p += 360) {
    if (p < phases.low) continue;
    out << "set arrow " << tag++ << " from graph 0, first " << dataNumber(p)
        << " to graph 1, first " << dataNumber(p) << " nohead dt 2 lw 1 lc rgb '#e00000' back\n";
  }
}

}  // namespace

// From -30.5 to 91 dB the cut gives -30.5 to 80 and the rounding -40 to 80. Without a finite
// sample the range is -20 to 20.
GainRange nicholsGainRange(const FrequencyResponse& response) {
  const Extent e = extentOf(response.magnitudeDb, 0);
  if (!e.any()) return {-20, 20};
  double low = std::max(e.low, -kGainLimit), high = std::min(e.high, kGainLimit);
  // A curve from 100 to 120 dB is cut to low 100 and high 80. The crossed ends show that nothing
  // is left, so its own ends come back and the range becomes -20 to 120.
  if (low > high) low = e.low, high = e.high;  // all of it beyond: all of it shown
  low = std::min(low, -20.0);
  high = std::max(high, 20.0);
  return {std::floor(low / 10) * 10, std::ceil(high / 10) * 10};
}

std::string nicholsScript(const LoopChart& chart, const PlotLabels& labels, PictureFormat format) {
  const PictureSize size{kWidth, kChartHeight + band(labels.notes.size())};
  const Extent phases = phaseRange(chart.response);
  const GainRange gains = nicholsGainRange(chart.response);
  std::ostringstream out;
  writeTerminal(out, format, size);
  writeNicholsCurve(out, chart.response);
  out << "$m << EOD\n";
  std::vector<MCircle> circles;
  for (double db : mCircleLevels()) {
    // mCircle's limit counts either side of 0, so the larger side is passed, and 20 dB more lets
    // the lines run past the border: -80 to 40 gives 100.
    circles.push_back(mCircle(db, phases.low, phases.high, std::max(-gains.low, gains.high) + 20));
    for (const auto& piece : circles.back().pieces) {
      for (const NicholsPoint& p : piece) out << fraction(p.phase) << " " << fraction(p.db) << "\n";
      out << "\n";
    }
  }
  out << "EOD\n$critical << EOD\n";
  for (double p = criticalNear(phases.low - 360); p <= phases.high; p += 360) {
    if (p >= phases.low) out << critical(p);
  }
  out << "EOD\n";
  writeNicholsMargins(out, chart);
  writeStyle(out);
  writeHeading(out, labels, size);
  writeBox(out, {0, 0, 1, static_cast<double>(kChartHeight) / size.height});
  for (size_t k = 0; k < circles.size(); ++k) {
    writeMLabel(out, 30 + static_cast<int>(k), circles[k], phases, gains);
  }
  // Later items are painted over earlier ones: circles at the back, then the curve, the margins
  // and the critical point.
  out << "set xrange [" << dataNumber(phases.low) << ":" << dataNumber(phases.high)
      << "]\nset yrange [" << dataNumber(gains.low) << ":" << dataNumber(gains.high)
      << "]\nset xtics 45\nset xlabel 'open-loop phase (°)'\nset ylabel 'open-loop gain (dB)'\n"
      << "set title 'grey: M-circles of constant |T| = |L / (1 + L)|'\n"
      << "set key outside bottom center horizontal\n"
      << "plot $m using 1:2 with lines lw 0.8 lc rgb '#c8b48c' notitle, \\\n"
      << "  $loop using 1:2 with lines lw 2 lc rgb '#1f4e9c' title 'L(jω)', \\\n"
      << "  $gm using 1:2 with points pt 7 ps 1.2 lc rgb '#b00000' title 'gain margins', \\\n"
      << "  $pm using 1:2 with points pt 7 ps 1.2 lc rgb '#006000' title 'phase margins', \\\n"
      << "  $critical using 1:2 with points pt 1 ps 2.5 lw 2 lc rgb '#e00000' "
         "title '-1: 0 dB, -180°'\n";
  return out.str();
}

std::string loopBodeScript(const LoopChart& chart, bool marks, const PlotLabels& labels,
                           PictureFormat format) {
  const PictureSize size{kWidth, kChartHeight + band(labels.notes.size())};
  const FrequencyResponse& r = chart.response;
  std::ostringstream out;
  writeTerminal(out, format, size);
  Eigen::MatrixXd columns(r.w.size(), 2);
  columns << r.magnitudeDb.col(0), r.phaseDeg.col(0);
  writeLine(out, r.w, columns, "data");
  out << "set multiplot\n";
  writeStyle(out);
  writeHeading(out, labels, size);
  // Set once for both panels. The first and last frequencies are the limits, so the response needs
  // at least one sample and rising order.
  out << "set logscale x\nset xrange [" << dataNumber(r.w(0)) << ":"
      << dataNumber(r.w(r.w.size() - 1)) << "]\n";
  // Half the chart's height as a fraction of the whole picture, so the two panels share what the
  // heading leaves.
  const double half = 0.5 * kChartHeight / size.height;
  writeBox(out, {0, half, 1, half});
  out << "set title " << label("L, the loop opened") << "\nset tmargin 2\nset bmargin 0.5\n"
      << "set format x ''\nunset xlabel\nset ylabel 'magnitude (dB)'\n"
      << "set arrow 50 from graph 0, first 0 to graph 1, first 0 nohead dt 2 lc rgb '#e00000' "
         "back\n";
  if (marks) writeGainMarks(out, chart.margins);
  out << "plot $data using 1:2 with lines linewidth 2 notitle\n";
  endHeading(out, labels);
  // Has to come before writePhaseMarks, which numbers its own marks from 20 again.
  clearMarks(out, chart.margins.gain.size());
  out << "unset arrow 50\n";
  writeBox(out, {0, 0, 1, half});
  out << "unset title\nset tmargin 0.5\nset bmargin 3.5\nset format x '%g'\n"
      << "set xlabel 'ω (rad/s)'\nset ylabel 'phase (°)'\n";
  const Extent phases = extentOf(r.phaseDeg, 0);
  if (phases.any()) {
    writeCriticalPhases(out, phases);
    out << (phases.high - phases.low <= 360 ? "set ytics 45\n" : "set ytics 90\n");
  }
  if (marks) writePhaseMarks(out, chart);
  out << "plot $data using 1:3 with lines linewidth 2 notitle\nunset multiplot\n";
  return out.str();
}

std::string sensitivityScript(const FrequencyResponse& st, const SensitivityPeaks& peaks,
                              const PlotLabels& labels, PictureFormat format) {
  const PictureSize size{kWidth, kChartHeight / 2 + 120 + band(labels.notes.size())};
  std::ostringstream out;
  writeTerminal(out, format, size);
  writeLine(out, st.w, st.magnitudeDb, "data");
  writeStyle(out);
  writeHeading(out, labels, size);
  writeBox(out, {0, 0, 1, 1.0 - static_cast<double>(band(labels.notes.size())) / size.height});
  const char* names[] = {"|S|", "|T|"};
  const char* colours[] = {"#1f4e9c", "#c05000"};
  // Same order as the columns of st, so that c picks the name, colour, samples and exact peak of
  // one curve.
  const std::optional<PeakGain>* exact[] = {&peaks.s, &peaks.t};
  out << "$peaks << EOD\n";
  std::string labelLines;
  for (Eigen::Index c = 0; c < 2; ++c) {
    Eigen::Index at = 0;
    for (Eigen::Index k = 0; k < st.w.size(); ++k) {
      if (st.magnitudeDb(k, c) > st.magnitudeDb(at, c)) at = k;
    }
    // The sample goes from dB back to a plain ratio, as PeakGain holds it; an exact peak, say 2.0,
    // then takes its place and is drawn at 6.02 dB.
    PeakGain peak{std::pow(10.0, st.magnitudeDb(at, c) / 20), st.w(at)};
    if (*exact[c]) peak = **exact[c];
    const double db = 20 * std::log10(peak.gain);
    // A peak approached as w grows is drawn at the chart's end.
    const double w = std::isfinite(peak.w) ? peak.w : st.w(st.w.size() - 1);
    const std::string where =
        std::isfinite(peak.w) ? " at " + numberText(peak.w, 3) + " rad/s" : " as w grows";
    // Points go straight into the open $peaks block, while the label commands wait in labelLines
    // until after EOD: inside the block gnuplot would read them as data.
    out << dataNumber(w) << " " << dataNumber(db) << "\n";
    labelLines +=
        "set label " + std::to_string(40 + c) + " " +
        label("peak of " + std::string(names[c]) + " " + numberText(db, 3) + " dB" + where) +
        " at " + dataNumber(w) + "," + dataNumber(db) + " left offset 1," +
        (c == 0 ? "0.8" : "-0.8") + " tc rgb '" + colours[c] + "'\n";
  }
  out << "EOD\n" << labelLines;
  // Down to 60 dB below 0 only: the peaks, a few dB, are what matters, and a
  // roll-off of 200 dB would squash them flat.
  const Extent s = extentOf(st.magnitudeDb, 0), t = extentOf(st.magnitudeDb, 1);
  // Leaves at least 5 dB above the highest sample, in whole tens: 3.9 dB gives 8.9, rounded up to
  // 10.
  const double top = std::ceil((std::max(s.high, t.high) + 5) / 10) * 10;
  const double bottom = std::max(std::floor(std::min(s.low, t.low) / 10) * 10, -60.0);
  // The axis spans at least 20 dB: with bottom 0 and top 10 it runs from -10 to 10.
  out << "set yrange [" << dataNumber(std::min(bottom, top - 20)) << ":" << dataNumber(top)
      << "]\n";
  out << "set logscale x\nset xrange [" << dataNumber(st.w(0)) << ":"
      << dataNumber(st.w(st.w.size() - 1)) << "]\nset title "
      << label("S = 1/(1 + L), T = L/(1 + L)")
      << "\nset xlabel 'ω (rad/s)'\nset ylabel 'magnitude (dB)'\nset key bottom right\n"
      << "set arrow 50 from graph 0, first 0 to graph 1, first 0 nohead dt 2 lc rgb '#808080' "
         "back\n"
      << "plot $data using 1:2 with lines lw 2 lc rgb '" << colours[0] << "' title '|S|', \\\n"
      << "  $data using 1:3 with lines lw 2 lc rgb '" << colours[1] << "' title '|T|', \\\n"
      << "  $peaks using 1:2 with points pt 7 ps 1 lc rgb '#000000' title 'peaks'\n";
  return out.str();
}
