/*
 * Turns the facts of a root locus into aligned text for a reader or into one line of JSON for a
 * script. The text writer gathers each section as a list of lines and passes it to writeList,
 * which alone decides the columns. The JSON writer fills an ordered object, so members appear in
 * the order they are assigned. Both pass poles and zeros through tidied first, and neither changes
 * the report.
 */
#include "show/rlocus_report.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "analysis/analysis.h"
#include "format/number_text.h"
#include "show/tf_report.h"

namespace {

using Json = nlohmann::ordered_json;

// The label is padded to 18 characters after a 3-space indent, so values start in one column:
// "stable for:" has 11 characters and gets 7 spaces. A label of 18 or more still gets one space.
// Later lines are indented by the width of the head, and an empty list prints "none".
void writeList(std::ostream& out, const std::string& label, const std::vector<std::string>& lines) {
  const std::string head =
      "   " + label + std::string(label.size() < 18 ? 18 - label.size() : 1, ' ');
  if (lines.empty()) out << head << "none\n";
  for (size_t k = 0; k < lines.size(); ++k)
    out << (k == 0 ? head : std::string(head.size(), ' ')) << lines[k] << '\n';
}

// The list is taken by value because tidyRoots works in place; the caller's facts keep their own
// numbers.
std::vector<std::complex<double>> tidied(std::vector<std::complex<double>> roots) {
  tidyRoots(roots, std::vector<double>(roots.size(), 0.0));
  return roots;
}

std::string intervalText(const GainInterval& g, int digits) {
  return numberText(g.low, digits) + " < k < " +
         (std::isinf(g.high) ? std::string("infinity") : numberText(g.high, digits));
}

// Only a frequency of exactly 0 is written as the single point s = 0; another one stands for the
// conjugate pair on the axis.
std::string crossingText(const AxisCrossing& c, int digits) {
  return "k = " + numberText(c.gain, digits) + " at " +
         (c.w == 0.0 ? std::string("s = 0") : "s = +/- " + numberText(c.w, digits) + "j");
}

std::string pointText(std::complex<double> s, int digits) {
  if (s.imag() == 0.0) return numberText(s.real(), digits);
  return numberText(s.real(), digits) + " +/- " + numberText(s.imag(), digits) + "j";
}

Json pair(std::complex<double> s) { return Json::array({s.real(), s.imag()}); }

Json roots(const std::vector<std::complex<double>>& list) {
  Json out = Json::array();
  for (const auto& s : list) out.push_back(pair(s));
  return out;
}

// JSON has no infinity, so an unbounded gain becomes null here.
Json finiteOrNull(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

}  // namespace

void writeRlocusReport(std::ostream& out, const RlocusReport& report, int digits) {
  const RootLocusFacts& f = report.facts;
  out << "Root locus of the loop at " << report.block
      << ": 1 + k L(s) = 0, k = 1 the diagram as written\n";
  writeList(out, "L(s) =", {zpkText(f.zpk, digits)});
  writeList(out, "open-loop poles:", rootLines(tidied(f.zpk.poles), digits, false));
  writeList(out, "open-loop zeros:", rootLines(tidied(f.zpk.zeros), digits, false));
  std::vector<std::string> lines;
  for (const GainInterval& g : f.stable) lines.push_back(intervalText(g, digits));
  writeList(out, "stable for:", lines);
  lines.clear();
  for (const AxisCrossing& c : f.crossings) lines.push_back(crossingText(c, digits));
  writeList(out, "axis crossings:", lines);
  lines.clear();
  for (const BreakPoint& b : f.breaks)
    lines.push_back("k = " + numberText(b.gain, digits) + " at s = " + pointText(b.s, digits));
  writeList(out, "break points:", lines);
  lines.clear();
  // The centroid is shown only together with the angles; with no angles the section reads "none".
  // Angles 90 and 270 about -0.5 give "2 from -0.5 at 90, 270 deg".
  if (!f.asymptoteDegrees.empty()) {
    std::string angles;
    for (double a : f.asymptoteDegrees)
      angles += (angles.empty() ? "" : ", ") + numberText(a, digits);
    lines.push_back(std::to_string(f.asymptoteDegrees.size()) + " from " +
                    numberText(f.centroid, digits) + " at " + angles + " deg" +
                    (f.zpk.gain < 0 ? " (L's gain is negative: the 0-degree locus)" : ""));
  }
  writeList(out, "asymptotes:", lines);
  // The missing gain is passed as the line "none", which prints just as an empty list would.
  writeList(out, "singular gain:",
            {f.singularGain ? "k = " + numberText(*f.singularGain, digits) +
                                  ": 1 + k L(infinity) = 0, a branch passes through infinity"
                            : "none"});
  writeList(out, "poles at k = 1:", rootLines(tidied(f.atUnitGain), digits, true));
}

std::string rlocusJsonDocument(const RlocusReport& report) {
  const RootLocusFacts& f = report.facts;
  Json r;
  r["block"] = report.block;
  r["gain"] = f.zpk.gain;
  r["zeros"] = roots(tidied(f.zpk.zeros));
  r["poles"] = roots(tidied(f.zpk.poles));
  Json stable = Json::array();
  for (const GainInterval& g : f.stable)
    stable.push_back({{"low", g.low}, {"high", finiteOrNull(g.high)}});
  r["stable"] = stable;
  Json crossings = Json::array();
  for (const AxisCrossing& c : f.crossings) crossings.push_back({{"gain", c.gain}, {"w", c.w}});
  r["crossings"] = crossings;
  Json breaks = Json::array();
  for (const BreakPoint& b : f.breaks) breaks.push_back({{"gain", b.gain}, {"s", pair(b.s)}});
  r["break_points"] = breaks;
  r["singular_gain"] = f.singularGain ? Json(*f.singularGain) : Json(nullptr);
  // Unlike the text, this keeps the centroid even when the list of degrees is empty.
  r["asymptotes"] = {{"centroid", f.centroid}, {"degrees", f.asymptoteDegrees}};
  r["poles_at_unit_gain"] = roots(tidied(f.atUnitGain));
  Json document;
  document["rlocus"] = r;
  return document.dump();
}
