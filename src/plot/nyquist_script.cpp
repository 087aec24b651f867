/*
 * Writes one gnuplot script that holds its own data and draws two panels from it. nyquistScript
 * picks the radius, builds the curve, and writes the data blocks first, since the plot commands of
 * both panels name them. Points within the radius and points beyond it go to separate blocks, so
 * that each can have its own line style. The negative frequencies are not stored as a curve: the
 * plot commands negate the second column. Settings stay in force from one panel to the next, so
 * the order in which they are written matters.
 */
#include "plot/nyquist_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "format/number_text.h"

namespace {

const double kPi = std::acos(-1.0);
constexpr int kPanel = 560;  // pixels, each of the two square panels
constexpr int kKeyBand = 20;

// The points of `curve` that are, or are not, `beyond` the radius, a blank
// line between runs of them.
void writeRuns(std::ostream& out, const char* name, const std::vector<CurvePoint>& curve,
               bool beyond) {
  out << "$" << name << " << EOD\n";
  bool open = false;
  for (const CurvePoint& p : curve) {
    const bool mine = p.beyond == beyond;
    if (mine) out << dataNumber(p.drawn.real()) << " " << dataNumber(p.drawn.imag()) << "\n";
    // One blank line makes gnuplot lift the pen. It is written only where a run ends, so a long
    // stretch of the other kind doesn't add more of them.
    if (!mine && open) out << "\n";
    open = mine;
  }
  out << "EOD\n";
}

// `curve` with each run of `beyond` points led by a copy of the point
// before it, so that the runs of the two kinds join.
std::vector<CurvePoint> withJoins(const std::vector<CurvePoint>& curve, bool beyond) {
  std::vector<CurvePoint> joined;
  for (size_t k = 0; k < curve.size(); ++k) {
    if (curve[k].beyond == beyond && k > 0 && curve[k - 1].beyond != beyond) {
      // The copy takes the kind of the run it leads, or writeRuns would leave it out. For near,
      // far, near with `beyond` false, the far point is repeated as a near one just ahead of the
      // last, and the line starts from the circle without a gap.
      CurvePoint from = curve[k - 1];
      from.beyond = beyond;
      joined.push_back(from);
    }
    joined.push_back(curve[k]);
  }
  return joined;
}

void writeArrows(std::ostream& out, const char* name, const std::vector<CurveArrow>& arrows,
                 double length) {
  out << "$" << name << " << EOD\n";
  for (const CurveArrow& a : arrows) {
    // The four columns are the start and the offset to the tip, which is what gnuplot's vectors
    // style reads.
    out << dataNumber(a.at.real()) << " " << dataNumber(a.at.imag()) << " "
        << dataNumber(a.direction.real() * length) << " " << dataNumber(a.direction.imag() * length)
        << "\n";
  }
  out << "EOD\n";
}

// Arrows on both halves: along the curve, and along its mirror image the
// other way round (w from minus infinity up to 0).
std::vector<CurveArrow> bothWays(const std::vector<CurvePoint>& curve, int count,
                                 const ChartBox& box) {
  std::vector<std::complex<double>> path, mirror;
  for (const CurvePoint& p : curve) path.push_back(p.drawn);
  // Conjugating alone would leave the arrows pointing from 0 towards minus infinity; walking the
  // curve backwards as well makes them follow increasing w. `count` holds for each half, so up to
  // twice as many come back.
  for (auto p = curve.rbegin(); p != curve.rend(); ++p) mirror.push_back(std::conj(p->drawn));
  std::vector<CurveArrow> arrows = curveArrows(path, count, box.x0, box.x1, box.y0, box.y1);
  std::vector<CurveArrow> back = curveArrows(mirror, count, box.x0, box.x1, box.y0, box.y1);
  arrows.insert(arrows.end(), back.begin(), back.end());
  return arrows;
}

// The points where L crosses the negative real axis (the gain margins) and
// the unit circle (the phase margins).
void writeCrossings(std::ostream& out, const Margins& margins) {
  out << "$gm << EOD\n";
  // A gain margin g means that L is -1/g there: 6 puts the point at -1/6, and 1/3 puts it at -3.
  for (const GainMargin& g : margins.gain) out << dataNumber(-1 / g.gain) << " 0\n";
  out << "EOD\n$pm << EOD\n";
  for (const PhaseMargin& p : margins.phase) {
    // The phase margin is counted from -180 degrees, so 53.4 gives an angle of -126.6 and the
    // point (-0.596, -0.803).
    const double angle = (p.degrees - 180) * kPi / 180;
    out << dataNumber(std::cos(angle)) << " " << dataNumber(std::sin(angle)) << "\n";
  }
  out << "EOD\n$unit << EOD\n";
  // Both 0 and 360 are included so that the circle closes.
  for (int k = 0; k <= 360; ++k) {
    out << fraction(std::cos(k * kPi / 180)) << " " << fraction(std::sin(k * kPi / 180)) << "\n";
  }
  out << "EOD\n$critical << EOD\n-1 0\nEOD\n";
}

bool inBox(const ChartBox& box, double x, double y) {
  return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

// The smallest margins' labels, beside their points, where those lie within
// the zoomed panel: gnuplot would draw a label beyond it outside the frame.
void writeMarginLabels(std::ostream& out, const Margins& margins) {
  if (margins.smallestGain) {
    // The smallest margin is held as an index into the list, and must be valid for it.
    const GainMargin& g = margins.gain[*margins.smallestGain];
    if (inBox(kAroundMinusOne, -1 / g.gain, 0)) {
      out << "set label 11 " << label("GM " + numberText(g.db, 3) + " dB") << " at "
          << dataNumber(-1 / g.gain) << ",0 offset 0.5,-1.2 tc rgb '#b00000'\n";
    }
  }
  // No box test is needed here: the point is on the unit circle, which lies wholly within
  // kAroundMinusOne.
  if (margins.smallestPhase) {
    const PhaseMargin& p = margins.phase[*margins.smallestPhase];
    const double angle = (p.degrees - 180) * kPi / 180;
    out << "set label 12 " << label("PM " + numberText(p.degrees, 3) + "°") << " at "
        << dataNumber(std::cos(angle)) << "," << dataNumber(std::sin(angle))
        << " offset 0.8,-0.8 tc rgb '#006000'\n";
  }
}

void writeRange(std::ostream& out, const ChartBox& box) {
  out << "set xrange [" << dataNumber(box.x0) << ":" << dataNumber(box.x1) << "]\nset yrange ["
      << dataNumber(box.y0) << ":" << dataNumber(box.y1) << "]\n";
}

// One panel's curves, arrows, crossings and -1.
void writePanel(std::ostream& out, const char* arrows, bool beyond, bool key) {
  out << "plot $near using 1:2 with lines lw 2 lc rgb '#1f4e9c'"
      << (key ? " title 'ω > 0'" : " notitle")
      << ", \\\n  $near using 1:(-$2) with lines lw 1.5 dt 2 lc rgb '#6f8fcf'"
      << (key ? " title 'ω < 0, mirror image'" : " notitle");
  // The block $far has rows only if some point is beyond the radius, so its two curves are plotted
  // only then.
  if (beyond) {
    out << ", \\\n  $far using 1:2 with lines lw 1.5 dt 3 lc rgb '#808080'"
        << (key ? " title 'beyond the circle, and detours'" : " notitle")
        << ", \\\n  $far using 1:(-$2) with lines lw 1.5 dt 3 lc rgb '#a0a0a0' notitle";
  }
  out << ", \\\n  $" << arrows
      << " using 1:2:3:4 with vectors head filled size screen 0.014,25 fixed lc rgb '#1f4e9c' "
         "notitle"
      << ", \\\n  $unit using 1:2 with lines lw 0.8 dt 4 lc rgb '#909090'"
      << (key ? " title '|L| = 1'" : " notitle")
      << ", \\\n  $gm using 1:2 with points pt 7 ps 1 lc rgb '#b00000'"
      << (key ? " title 'gain margins'" : " notitle")
      << ", \\\n  $pm using 1:2 with points pt 7 ps 1 lc rgb '#006000'"
      << (key ? " title 'phase margins'" : " notitle")
      << ", \\\n  $critical using 1:2 with points pt 1 ps 2.5 lw 2 lc rgb '#e00000'"
      << (key ? " title '-1'" : " notitle") << "\n";
}

}  // namespace

ChartBox nyquistBox(const std::vector<CurvePoint>& curve) {
  // Starting from -1 and 0 keeps the critical point and the origin in view for a small curve. One
  // height serves both signs because the mirror image is drawn too.
  double x0 = -1, x1 = 0, y = 0;
  for (const CurvePoint& p : curve) {
    x0 = std::min(x0, p.drawn.real());
    x1 = std::max(x1, p.drawn.real());
    y = std::max(y, std::abs(p.drawn.imag()));
  }
  // The larger extent sets the padding on all sides. For (-5, 3) and (4, -7) that is 0.08 * 14 =
  // 1.12, so x runs from -6.12 to 5.12 and y from -8.12 to 8.12. An empty curve still gets a box
  // of some height.
  const double pad = 0.08 * std::max(x1 - x0, 2 * y);
  return {x0 - pad, x1 + pad, -y - pad, y + pad};
}

std::string nyquistScript(const LoopChart& chart, const PlotLabels& labels, PictureFormat format) {
  const double radius = nyquistRadius(chart.values, !chart.poles.empty());
  const std::vector<CurvePoint> curve =
      nyquistCurve(chart.response.w, chart.values, chart.poles, radius);
  // Detour points are marked beyond as well, so a detour alone is enough to set this.
  const bool beyond =
      std::any_of(curve.begin(), curve.end(), [](const CurvePoint& p) { return p.beyond; });
  // Measured on the drawn points, not on the values of L, so a sample near a pole can't stretch
  // the box past the circle and its padding.
  const ChartBox whole = nyquistBox(curve);
  const int top = band(labels.notes.size());
  const PictureSize size{2 * kPanel, kPanel + top + kKeyBand};
  std::ostringstream out;
  writeTerminal(out, format, size);
  writeRuns(out, "near", withJoins(curve, false), false);
  writeRuns(out, "far", withJoins(curve, true), true);
  // The shaft is a hundredth of the box's width and serves mainly to give the direction; the head
  // has a fixed size on the screen.
  writeArrows(out, "arrows", bothWays(curve, 3, whole), 0.01 * (whole.x1 - whole.x0));
  // Placed afresh for the zoomed box, since arrows spread over the whole curve may all fall
  // outside it.
  writeArrows(out, "zoomarrows", bothWays(curve, 2, kAroundMinusOne), 0.01);
  writeCrossings(out, chart.margins);
  out << "set multiplot\n";
  writeStyle(out);
  writeHeading(out, labels, size);
  // The share of the picture's height left below the heading. With one note the picture is 640
  // pixels high and this is 580 / 640, about 0.906.
  const double height = static_cast<double>(kPanel + kKeyBand) / size.height;
  // A ratio of -1 gives both axes the same length per unit, without which |L| = 1 would not look
  // round and angles would be distorted.
  out << "set size ratio -1\nset xlabel 'Re L(jω)'\nset ylabel 'Im L(jω)'\n"
      << "unset key\n";
  writeBox(out, {0, 0, 0.5, height});
  // Two lines of the program's own text, which gnuplotString keeps whole.
  out << "set title "
      << gnuplotString("solid: ω from 0 to ∞, dashed: its mirror image, ω < 0\n" +
                       (beyond ? "dotted: beyond |L| = " + numberText(radius, 3) +
                                     ", drawn on that circle, and the detours"
                               : std::string("the whole curve")))
      << "\n";
  writeRange(out, whole);
  writePanel(out, "arrows", beyond, true);
  endHeading(out, labels);
  writeBox(out, {0.5, 0, 0.5, height});
  out << "set title "
      << gnuplotString(
             "around -1: the unit circle |L| = 1, dash-dotted\ngain margins red, phase margins "
             "green")
      << "\n";
  // Written after the left panel is plotted, so that these labels appear in the zoomed one only.
  writeMarginLabels(out, chart.margins);
  writeRange(out, kAroundMinusOne);
  writePanel(out, "zoomarrows", beyond, false);
  out << "unset multiplot\n";
  return out.str();
}
