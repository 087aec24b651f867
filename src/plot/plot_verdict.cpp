#include "plot/plot_verdict.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "format/number_text.h"

namespace {

// Enough digits to tell a pole at +0.05 from one at +0.0500001 is no help here.
constexpr int kDigits = 3;
// The poles on the axis a marginal verdict names.
constexpr size_t kAxisPolesShown = 3;

using Pole = std::complex<double>;

// "+0.05", "-1 ± 2j", "±2j", "0": a real pole with its sign when it is to the
// right, a complex one with its conjugate.
std::string poleText(Pole pole, bool signed_) {
  const double re = pole.real(), im = std::abs(pole.imag());
  std::string real = numberText(re, kDigits);
  if (signed_ && re > 0) real = "+" + real;
  if (im == 0) return real;
  const std::string imag = numberText(im, kDigits) + "j";
  return re == 0 ? "±" + imag : real + " ± " + imag;
}

// The eigenvalues with the largest real part, a pair counted once: the
// first, with the positive imaginary part, of those that share it.
Pole rightmost(const std::vector<Pole>& poles) {
  Pole best = poles.front();
  for (const Pole& pole : poles) {
    if (pole.real() > best.real() || (pole.real() == best.real() && pole.imag() > best.imag())) {
      best = pole;
    }
  }
  return best;
}

// The distinct poles on the axis, those with imaginary part >= 0.
std::vector<Pole> onAxis(const std::vector<Pole>& poles) {
  std::vector<Pole> axis;
  for (const Pole& pole : poles) {
    if (pole.real() == 0 && pole.imag() >= 0 &&
        std::find(axis.begin(), axis.end(), pole) == axis.end()) {
      axis.push_back(pole);
    }
  }
  return axis;
}

std::string axisText(const std::vector<Pole>& axis) {
  if (axis.empty()) return "poles on the imaginary axis";
  std::string text = axis.size() > 1 || axis[0].imag() != 0 ? "poles at " : "pole at ";
  for (size_t k = 0; k < axis.size() && k < kAxisPolesShown; ++k) {
    if (k) text += k + 1 == std::min(axis.size(), kAxisPolesShown) ? " and " : ", ";
    text += poleText(axis[k], false);
  }
  if (axis.size() > kAxisPolesShown) text += " and more";
  return text;
}

std::string poleWords(Pole pole) { return pole.imag() != 0 ? "poles at " : "pole at "; }

}  // namespace

std::string verdictText(const Analysis& analysis) {
  const std::vector<Pole>& poles = analysis.eigenvalues;
  if (poles.empty()) return "stable: no states";
  const Pole right = rightmost(poles);
  switch (analysis.stability) {
    case Stability::kStable:
      return "stable: slowest " + poleWords(right) + poleText(right, true);
    case Stability::kMarginal:
      return "marginally stable: " + axisText(onAxis(poles));
    case Stability::kUnstable:
      if (right.real() > 0) return "unstable: " + poleWords(right) + poleText(right, true);
      return "unstable: repeated " + axisText(onAxis(poles)) + ", growing like a power of t";
  }
  return "";
}
