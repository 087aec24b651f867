#include "plot/m_circles.h"

#include <cmath>
#include <complex>

namespace {

const double kPi = std::acos(-1.0);
constexpr int kSamples = 719;  // so that no psi is 0

// One copy of the curve, its phase unwrapped along psi and centred on -180.
std::vector<NicholsPoint> oneCopy(double m) {
  std::vector<NicholsPoint> copy;
  double previous = NAN;
  for (int k = 0; k <= kSamples; ++k) {
    // Away from psi = 0, where M = 1 makes L infinite.
    const double psi = -kPi + 2 * kPi * (k + 0.5) / (kSamples + 1);
    const std::complex<double> t = std::polar(m, psi);
    const std::complex<double> l = t / (1.0 - t);
    if (!std::isfinite(std::abs(l))) continue;
    double phase = std::arg(l) * 180 / kPi;
    if (std::isfinite(previous)) phase += 360 * std::round((previous - phase) / 360);
    previous = phase;
    copy.push_back({phase, 20 * std::log10(std::abs(l))});
  }
  // A closed curve (M > 1) lies around -180, an open one (M < 1) spans a
  // turn that is best centred on it too.
  double sum = 0;
  for (const NicholsPoint& p : copy) sum += p.phase;
  const double shift = -360 * std::round((sum / copy.size() + 180) / 360);
  for (NicholsPoint& p : copy) p.phase += shift;
  return copy;
}

}  // namespace

const std::vector<double>& mCircleLevels() {
  static const std::vector<double> levels = {12, 6, 3, 1, 0.5, 0, -1, -3, -6, -12, -20, -40};
  return levels;
}

MCircle mCircle(double db, double low, double high, double dbLimit) {
  MCircle circle{db, {}};
  const std::vector<NicholsPoint> copy = oneCopy(std::pow(10.0, db / 20));
  double least = copy.front().phase, most = least;
  for (const NicholsPoint& p : copy)
    least = std::min(least, p.phase), most = std::max(most, p.phase);
  const int first = static_cast<int>(std::floor((low - most) / 360));
  const int last = static_cast<int>(std::ceil((high - least) / 360));
  for (int turn = first; turn <= last; ++turn) {
    std::vector<NicholsPoint> piece;
    for (const NicholsPoint& p : copy) {
      const NicholsPoint moved{p.phase + 360 * turn, p.db};
      const bool shown =
          std::abs(moved.db) <= dbLimit && moved.phase >= low - 360 && moved.phase <= high + 360;
      // M = 1 goes out to infinity and back from the other side.
      const bool jump = !piece.empty() && std::abs(moved.phase - piece.back().phase) > 90;
      if (shown && !jump) {
        piece.push_back(moved);
      } else if (!piece.empty()) {
        circle.pieces.push_back(std::move(piece));
        piece.clear();
        if (shown) piece.push_back(moved);
      }
    }
    if (!piece.empty()) circle.pieces.push_back(std::move(piece));
  }
  return circle;
}
