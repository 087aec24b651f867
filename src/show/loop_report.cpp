/*
 * Computes the figures of a loop opened at a block and lays them out as aligned text. loopReport
 * runs four calculations in turn and returns at the first that fails, so a successful report has
 * the results of them all. writeLoopReport then only formats what is stored: small helpers turn
 * each margin, peak or frequency into a phrase, and writeList sets the phrases beside their labels
 * in one column. Absent values, and the infinite ones the helpers test for, are written as words.
 */
#include "show/loop_report.h"

#include <cmath>
#include <vector>

#include "format/number_text.h"
#include "show/tf_report.h"

namespace {

// "   label    first line", the further lines under it; "none" for no line.
void writeList(std::ostream& out, const std::string& label, const std::vector<std::string>& lines) {
  // The label is filled up to 16 characters, so "zeros:" gets 10 blanks and its value lines up
  // with the others. A longer label still gets one blank, and the size test keeps the unsigned
  // subtraction from wrapping.
  const std::string head =
      "   " + label + std::string(label.size() < 16 ? 16 - label.size() : 1, ' ');
  if (lines.empty()) out << head << "none\n";
  for (size_t k = 0; k < lines.size(); ++k)
    out << (k == 0 ? head : std::string(head.size(), ' ')) << lines[k] << '\n';
}

std::string frequencyText(double w, int digits) {
  return std::isinf(w) ? "infinite frequency" : numberText(w, digits) + " rad/s";
}

std::string gainText(const GainMargin& g, int digits) {
  return numberText(g.gain, digits) + " (" + numberText(g.db, digits) + " dB) at " +
         frequencyText(g.w, digits);
}

std::string phaseText(const PhaseMargin& p, int digits) {
  std::string text = numberText(p.degrees, digits) + " deg at " + frequencyText(p.w, digits);
  // The delay is optional and is added only when set. In the test 53.4108 deg is 0.932194 rad,
  // which at 0.445748 rad/s makes 2.0913 s.
  if (p.delay) text += ", delay margin " + numberText(*p.delay, digits) + " s";
  return text;
}

std::string peakText(const std::optional<PeakGain>& peak, int digits) {
  // An unset peak stands for an infinite one, so it must be caught before the logarithm reads it.
  if (!peak) return "infinite: a pole of the closed loop on the imaginary axis";
  return numberText(peak->gain, digits) + " (" + numberText(20.0 * std::log10(peak->gain), digits) +
         " dB) at " + frequencyText(peak->w, digits);
}

void writeMargins(std::ostream& out, const Margins& m, int digits) {
  std::vector<std::string> gains, phases;
  for (const GainMargin& g : m.gain) gains.push_back(gainText(g, digits));
  for (const PhaseMargin& p : m.phase) phases.push_back(phaseText(p, digits));
  writeList(out, "gain margins:", gains);
  // smallestGain is a position in m.gain, not a gain, and is read only when set. It has to stay in
  // step with the order of that list, as smallestPhase does with m.phase.
  writeList(out,
            "smallest:", {m.smallestGain ? gainText(m.gain[*m.smallestGain], digits) : "none"});
  writeList(out, "phase margins:", phases);
  writeList(out,
            "smallest:", {m.smallestPhase ? phaseText(m.phase[*m.smallestPhase], digits) : "none"});
}

void writeDisk(std::ostream& out, const DiskMargin& d, int digits) {
  const bool infinite = std::isinf(d.gainHigh);
  const std::string high = infinite ? "infinite" : numberText(d.gainHigh, digits);
  const std::string highDb =
      infinite ? "infinite" : numberText(20.0 * std::log10(d.gainHigh), digits);
  // A lower gain of 0 has no finite logarithm, so the decibel figure is a word there. Otherwise
  // 0.402762 gives 20 log10(0.402762) = -7.89903 dB.
  const std::string lowDb =
      d.gainLow > 0.0 ? numberText(20.0 * std::log10(d.gainLow), digits) : "-infinite";
  // Where |S - T| peaks, the disk margin is reached.
  writeList(out, "disk margin:",
            {numberText(d.alpha, digits) + (d.w ? " at " + frequencyText(*d.w, digits) : "")});
  writeList(
      out, "gain range:",
      {numberText(d.gainLow, digits) + " to " + high + " (" + lowDb + " to " + highDb + " dB)"});
  writeList(out, "phase range:", {"+/- " + numberText(d.phaseDegrees, digits) + " deg"});
}

}  // namespace

Result<LoopReport> loopReport(const LoopAt& at, const StateSpace& whole) {
  LoopReport report;
  report.block = at.block;
  Result<Analysis> loop = analyse(at.loop, true);
  if (!loop.ok()) return loop.failure();
  // Only the first channel is kept, so the loop must have one input and one output.
  report.loop = loop->channels[0];
  Result<Margins> margins = loopMargins(at.loop);
  // The prefix tells which calculation failed; a failure of either analysis is passed on with its
  // own message.
  if (!margins.ok()) return Failure{"the margins: " + margins.error()};
  report.margins = *margins;
  Result<ClosedLoop> closed = closedLoop(at.loop);
  if (!closed.ok()) return Failure{"the closed loop: " + closed.error()};
  report.closed = *closed;
  Result<Analysis> diagram = analyse(whole, false);
  if (!diagram.ok()) return diagram.failure();
  report.whole = *diagram;
  return report;
}

void writeLoopReport(std::ostream& out, const LoopReport& report, int digits) {
  const std::string& x = report.block;
  out << "L_" << x << " = " << zpkText(report.loop.zpk, digits) << '\n';
  writeList(out, "zeros:", rootLines(report.loop.zpk.zeros, digits, false));
  writeList(out, "poles:", rootLines(report.loop.zpk.poles, digits, true));
  writeList(out, "DC gain:",
            {std::isinf(report.loop.dcGain) ? "infinite" : numberText(report.loop.dcGain, digits)});
  out << '\n';
  out << "Margins of the loop at " << x << ":\n";
  writeMargins(out, report.margins, digits);
  out << '\n';
  const ClosedLoop& c = report.closed;
  out << "Closed at " << x << ", S = 1/(1 + L_" << x << ") is " << stabilityName(c.stability)
      << ":\n";
  writeList(out, "poles of S:", rootLines(c.poles, digits, true));
  writeList(out, "peak of |S|:", {peakText(c.peakS, digits)});
  writeList(out, "peak of |T|:", {peakText(c.peakT, digits)});
  writeList(out,
            "bandwidth:", {c.bandwidth ? numberText(*c.bandwidth, digits) + " rad/s" : "none"});
  writeDisk(out, c.disk, digits);
  out << '\n';
  out << "Poles of the whole diagram:\n";
  // These lines have no label, so they are written with a plain indent of three blanks instead of
  // through writeList, and the empty case needs its own "none".
  const std::vector<std::string> lines = rootLines(report.whole.eigenvalues, digits, true);
  if (lines.empty()) out << "   none\n";
  for (const std::string& line : lines) out << "   " << line << '\n';
  out << "The whole diagram is " << stabilityReason(report.whole.verdict) << ".\n";
}
