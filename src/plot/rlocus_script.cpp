/*
 * Writes the gnuplot script of a root locus and the notes above it. rlocusScript first puts all
 * points and lines into named data blocks, because the single plot command at the end refers to
 * them by name. Between the two it sets up the heading, the plot's box, the axes and the labels. A
 * block with nothing to show still gets a NaN point, and its legend entry is dropped where the
 * plot command tests for that.
 */
#include "plot/rlocus_script.h"

#include <cmath>
#include <sstream>

#include "format/number_text.h"

namespace {

const double kPi = std::acos(-1.0);
// Pixels of the plot itself; the band for the heading and notes is added on top of the height.
constexpr int kWidth = 760, kHeight = 640;

std::string gainText(double k) { return numberText(k, 4); }

// Each branch an index of its own (two blank lines between), a single blank
// line where it passes the singular gain so the line is broken there.
void writeBranches(std::ostream& out, const LocusBranches& b, std::optional<double> singular) {
  out << "$branches << EOD\n";
  // The first row sets the number of branches, so every row must hold as many roots, each branch
  // in the same column throughout.
  const size_t count = b.rows.empty() ? 0 : b.rows[0].size();
  for (size_t j = 0; j < count; ++j) {
    if (j > 0) out << "\n\n";
    for (size_t i = 0; i < b.gains.size(); ++i) {
      // With a singular gain of 2, rows at 1.9 and 2.1 get the blank line between them. Both
      // comparisons are strict, so a row at exactly 2 would get none on either side.
      if (i > 0 && singular && b.gains[i - 1] < *singular && b.gains[i] > *singular) out << "\n";
      // The third column, 0 to 7, picks the colour: the plot command adds 101 to reach linetypes
      // 101 to 108. A ninth branch takes the first one's colour again.
      out << dataNumber(b.rows[i][j].real()) << " " << dataNumber(b.rows[i][j].imag()) << " "
          << j % 8 << "\n";
    }
  }
  out << "EOD\n";
}

void writePoints(std::ostream& out, const char* name,
                 const std::vector<std::complex<double>>& points) {
  out << "$" << name << " << EOD\n";
  for (const auto& s : points) out << dataNumber(s.real()) << " " << dataNumber(s.imag()) << "\n";
  // gnuplot refuses a data block without a point; one far outside is never drawn.
  if (points.empty()) out << "NaN NaN\n";
  out << "EOD\n";
}

// Each asymptote from the centroid to well beyond the box.
void writeAsymptotes(std::ostream& out, const RootLocusFacts& f, const LocusBox& box) {
  out << "$asymptotes << EOD\n";
  // Four diagonals of the box. The script fixes both axis ranges, so lines this long are clipped
  // and do not widen the picture.
  const double reach = 4 * std::hypot(box.x1 - box.x0, box.y1 - box.y0);
  // With the centroid at -1 and a reach of 20, the asymptote at 60 degrees runs from (-1, 0) to
  // about (9, 17.3).
  for (double degrees : f.asymptoteDegrees) {
    const double angle = degrees * kPi / 180;
    out << dataNumber(f.centroid) << " 0\n"
        << dataNumber(f.centroid + reach * std::cos(angle)) << " "
        << dataNumber(reach * std::sin(angle)) << "\n\n";
  }
  if (f.asymptoteDegrees.empty()) out << "NaN NaN\n";
  out << "EOD\n";
}

void writeCrossingLabels(std::ostream& out, const RootLocusFacts& f) {
  int tag = 20;
  for (const AxisCrossing& c : f.crossings) {
    out << "set label " << tag++ << " " << label("k = " + gainText(c.gain)) << " at 0,"
        << dataNumber(c.w) << " offset 1,0.6 tc rgb '#7a0000' front\n";
    // Tags run from 20 to 40, so at most 21 crossings are labelled; the rest still get their
    // markers.
    if (tag > 40) break;
  }
}

}  // namespace

std::vector<std::string> rlocusNotes(const RootLocusFacts& f) {
  std::string stable;
  // Intervals are joined by commas, and one without an upper end is written as "< ∞". If there are
  // none, the note below says "no k > 0".
  for (const GainInterval& g : f.stable) {
    stable += (stable.empty() ? "" : ", ") + gainText(g.low) + " < k < " +
              (std::isinf(g.high) ? std::string("∞") : gainText(g.high));
  }
  std::vector<std::string> notes{"closed loop stable for " +
                                 (stable.empty() ? "no k > 0" : stable)};
  std::string crossings;
  // A crossing at w = 0 is the single point s = 0; any other stands for the pair ±jw and is
  // written once.
  for (const AxisCrossing& c : f.crossings) {
    crossings += (crossings.empty() ? "" : ", ") + ("k = " + gainText(c.gain)) + " at " +
                 (c.w == 0 ? std::string("s = 0") : "s = ±" + numberText(c.w, 4) + "j");
  }
  if (!crossings.empty()) notes.push_back("crosses the imaginary axis: " + crossings);
  if (f.singularGain) {
    notes.push_back("k = " + gainText(*f.singularGain) +
                    " stepped over: 1 + k L(∞) = 0, a branch passes through infinity");
  }
  return notes;
}

std::string rlocusScript(const RootLocusFacts& f, const LocusBranches& b, const LocusBox& box,
                         const PlotLabels& labels, PictureFormat format) {
  // The number of notes sets the band's height, so the labels must be complete before the
  // picture's size is worked out.
  const int top = band(labels.notes.size());
  const PictureSize size{kWidth, kHeight + top};
  std::ostringstream out;
  writeTerminal(out, format, size);
  writeBranches(out, b, f.singularGain);
  writePoints(out, "poles", f.zpk.poles);
  writePoints(out, "zeros", f.zpk.zeros);
  writePoints(out, "unit", f.atUnitGain);
  std::vector<std::complex<double>> crossings, breaks;
  // The mirror image below the real axis is added here, except at w = 0, where it would be the
  // same point twice.
  for (const AxisCrossing& c : f.crossings) {
    crossings.push_back({0.0, c.w});
    if (c.w > 0) crossings.push_back({0.0, -c.w});
  }
  // Likewise a break point off the real axis brings its conjugate, so the facts need to hold only
  // one of the two.
  for (const BreakPoint& p : f.breaks) {
    breaks.push_back(p.s);
    if (p.s.imag() != 0) breaks.push_back(std::conj(p.s));
  }
  writePoints(out, "crossings", crossings);
  writePoints(out, "breaks", breaks);
  writeAsymptotes(out, f, box);
  out << "set multiplot\n";
  writeStyle(out);
  writeHeading(out, labels, size);
  // The plot takes the lower part of the picture as a fraction of its height: with a band of 60
  // pixels, 640/700 or about 0.91.
  writeBox(out, {0, 0, 1, static_cast<double>(kHeight) / size.height});
  // Ratio -1 gives both axes the same length per unit, so angles such as those of the asymptotes
  // are drawn true.
  out << "set size ratio -1\nset xlabel 'Re s'\nset ylabel 'Im s'\n"
      << "set key outside below center horizontal maxrows 2 samplen 2 width 1\nset bmargin 7\n"
      << "set xzeroaxis lt 1 lc rgb '#808080' lw 1\nset yzeroaxis lt 1 lc rgb '#808080' lw 1\n"
      << "set xrange [" << dataNumber(box.x0) << ":" << dataNumber(box.x1) << "]\nset yrange ["
      << dataNumber(box.y0) << ":" << dataNumber(box.y1) << "]\n";
  // gnuplot draws labels with the next plot command, so these must be set before it.
  writeCrossingLabels(out, f);
  // Keeps a kind of point that the loop does not have out of the legend, although its block is
  // still plotted.
  auto title = [](bool any, const char* text) {
    return any ? std::string(" title '") + text + "'" : std::string(" notitle");
  };
  // These eight linetypes must match the j % 8 in writeBranches; changing one means changing the
  // other.
  out << "set linetype 101 lc rgb '#1f4e9c'\nset linetype 102 lc rgb '#c0504d'\n"
      << "set linetype 103 lc rgb '#2e8b57'\nset linetype 104 lc rgb '#8064a2'\n"
      << "set linetype 105 lc rgb '#d28a00'\nset linetype 106 lc rgb '#2aa0b0'\n"
      << "set linetype 107 lc rgb '#7f7f7f'\nset linetype 108 lc rgb '#a0522d'\n"
      << "plot $asymptotes using 1:2 with lines dt 2 lw 1 lc rgb '#909090'"
      << title(!f.asymptoteDegrees.empty(), "asymptotes")
      << ", \\\n  $branches using 1:2:($3 + 101) with lines lw 2 lc variable title 'branches'"
      << ", \\\n  $poles using 1:2 with points pt 2 ps 2.2 lw 2 lc rgb '#000000'"
         " title 'open-loop poles'"
      << ", \\\n  $zeros using 1:2 with points pt 6 ps 2 lw 2 lc rgb '#000000'"
      << title(!f.zpk.zeros.empty(), "open-loop zeros")
      << ", \\\n  $unit using 1:2 with points pt 7 ps 1.3 lc rgb '#e00000' title 'poles at k = 1'"
      << ", \\\n  $crossings using 1:2 with points pt 9 ps 1.6 lc rgb '#7a0000'"
      << title(!crossings.empty(), "axis crossings")
      << ", \\\n  $breaks using 1:2 with points pt 4 ps 1.4 lw 1.5 lc rgb '#006000'"
      << title(!breaks.empty(), "break points") << "\n";
  endHeading(out, labels);
  out << "unset multiplot\n";
  return out.str();
}
