/*
 * Writes transfer functions and their roots as readable text. zpkText turns roots into factors,
 * groups equal ones into powers and joins them around the gain, while rootLines lists the same
 * roots one line per real root or pair. writeTfReport does both for each channel, then adds the
 * eigenvalues and the verdict. Both root walks rely on pairAt, so conjugates must be neighbours.
 */
#include "show/tf_report.h"

#include <cmath>
#include <utility>

#include "format/number_text.h"
#include "format/polynomial_text.h"

namespace {

using Root = std::complex<double>;

// The conjugate partner of roots[k] is roots[k + 1].
bool pairAt(const std::vector<Root>& roots, size_t k) {
  // The root with the positive imaginary part must come first and the match is exact: -1 + 2j, -1
  // - 2j is a pair, the reverse order is not. The size test must precede the read of roots[k + 1].
  return roots[k].imag() > 0.0 && k + 1 < roots.size() && roots[k + 1] == std::conj(roots[k]);
}

// One factor per real root or pair, in order: "s", "(s + 1)", "(s^2 + 2s + 5)".
std::vector<std::string> factors(const std::vector<Root>& roots, int digits) {
  std::vector<std::string> texts;
  for (size_t k = 0; k < roots.size(); ++k) {
    const Root& r = roots[k];
    // Coefficients run from the constant upwards, and std::norm is the squared magnitude: -1 +/-
    // 2j gives {5, 2, 1}, "(s^2 + 2s + 5)".
    if (pairAt(roots, k)) {
      // (s - r)(s - conj r) = s^2 - 2 Re(r) s + |r|^2
      texts.push_back(factorText({std::norm(r), -2.0 * r.real(), 1.0}, digits));
      ++k;
    } else if (r.imag() != 0.0) {
      // A complex root without its partner: only a damaged system gives one.
      texts.push_back("(s - (" + numberText(r.real(), digits) + " + " +
                      numberText(r.imag(), digits) + "j))");
    } else {
      texts.push_back(factorText({-r.real(), 1.0}, digits));
    }
  }
  return texts;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& t : texts) text += (text.empty() ? "" : " ") + t;
  return text;
}

std::string rootText(const Root& r, int digits) {
  if (r.imag() == 0.0) return numberText(r.real(), digits);
  return numberText(r.real(), digits) + (r.imag() < 0.0 ? " - " : " + ") +
         numberText(std::fabs(r.imag()), digits) + "j";
}

// "   zeros:   -1", then the further lines under the first.
void writeList(std::ostream& out, const std::string& label, const std::vector<std::string>& lines) {
  // Labels may have at most 9 characters, as the unsigned count would wrap; "DC gain:" has 8.
  std::string head = "   " + label + std::string(9 - label.size(), ' ');
  if (lines.empty()) out << head << "none\n";
  for (size_t k = 0; k < lines.size(); ++k) {
    out << (k == 0 ? head : std::string(head.size(), ' ')) << lines[k] << '\n';
  }
}

// "The system is unstable: pole at +0.05."
std::string stabilitySentence(const StabilityVerdict& verdict) {
  return "The system is " + stabilityReason(verdict) + ".";
}

}  // namespace

std::string zpkText(const Zpk& zpk, int digits) {
  if (zpk.gain == 0.0) return "0";
  std::vector<std::string> top = groupPowers(factors(zpk.zeros, digits));
  std::vector<std::string> bottom = groupPowers(factors(zpk.poles, digits));
  std::string text;
  // Without zeros the gain is written even when it is 1, or nothing would stand before the slash.
  if (top.empty()) {
    text = numberText(zpk.gain, digits);
  } else {
    // A gain that shows as 1 is left out: "(s + 1) / (s + 2)", "-s / (s + 1)".
    const std::string gain = numberText(zpk.gain, digits);
    // The test is on the rounded text, so what counts as 1 depends on digits.
    text = gain == "1" ? "" : gain == "-1" ? "-" : gain + " ";
    text += joined(top);
  }
  if (bottom.empty()) return text;
  // The count is taken after grouping: two poles at 0 are the single factor "s^2" and need no
  // brackets, while s and (s + 2) do.
  return text + " / " + (bottom.size() == 1 ? bottom[0] : "(" + joined(bottom) + ")");
}

std::vector<std::string> rootLines(const std::vector<Root>& roots, int digits, bool damping) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < roots.size(); ++k) {
    const Root& r = roots[k];
    if (!pairAt(roots, k)) {
      lines.push_back(rootText(r, digits));
      continue;
    }
    std::string line = numberText(r.real(), digits) + " +/- " + numberText(r.imag(), digits) + "j";
    if (damping) {
      // A pair has a positive imaginary part, so the frequency is above 0 and the division is
      // defined. -3 +/- 4j gives 5 rad/s and damping 3 / 5 = 0.6; a pair in the right half plane
      // gets a negative damping.
      const double frequency = std::abs(r);
      line += "   damping " + numberText(-r.real() / frequency, digits) + ", natural frequency " +
              numberText(frequency, digits) + " rad/s";
    }
    lines.push_back(line);
    ++k;
  }
  return lines;
}

void writeTfReport(std::ostream& out, const Analysis& analysis, const SignalNames& names,
                   int digits) {
  for (const Channel& channel : analysis.channels) {
    out << names.outputs[channel.output] << "/" << names.inputs[channel.input] << " = "
        << zpkText(channel.zpk, digits) << '\n';
    writeList(out, "zeros:", rootLines(channel.zpk.zeros, digits, false));
    writeList(out, "poles:", rootLines(channel.zpk.poles, digits, true));
    writeList(out, "DC gain:",
              {std::isinf(channel.dcGain) ? "infinite" : numberText(channel.dcGain, digits)});
    out << '\n';
  }
  // Listed apart from the channels' poles, since a mode cancelled in a transfer function still is
  // an eigenvalue of a.
  out << "Eigenvalues of a:\n";
  std::vector<std::string> lines = rootLines(analysis.eigenvalues, digits, true);
  if (lines.empty()) out << "   none\n";
  for (const std::string& line : lines) out << "   " << line << '\n';
  out << stabilitySentence(analysis.verdict) << '\n';
}
