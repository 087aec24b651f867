/*
 * Turns samples of L into the line the chart draws. axisPoles finds the poles on the imaginary
 * axis and the angle of L beside each; nyquistCurve then walks samples and poles together in one
 * forward pass, putting an arc in for a pole and pulling large values in to the radius that
 * nyquistRadius picks. That pass needs both lists ascending in w. curveArrows works on drawn
 * points alone, by length and not by frequency.
 */
#include "plot/nyquist_curve.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = std::acos(-1.0);
constexpr double kOnAxis = 1e-6;
constexpr int kDetourPoints = 60;

std::complex<double> onCircle(std::complex<double> value, double radius) {
  return std::abs(value) > radius ? value * (radius / std::abs(value)) : value;
}

// The scale below which a root counts as at 0.
double originScale(const Zpk& loop) {
  // Starting at 1 keeps the scale above zero when every root is at 0, as in 1/s^2; the strict
  // comparison with it would otherwise find no pole there.
  double largest = 1.0;
  for (const auto& r : loop.poles) largest = std::max(largest, std::abs(r));
  for (const auto& r : loop.zeros) largest = std::max(largest, std::abs(r));
  return kOnAxis * largest;
}

}  // namespace

std::vector<AxisPole> axisPoles(const Zpk& loop) {
  const double origin = originScale(loop);
  std::vector<double> at;  // each pole's point of the axis, w >= 0
  std::vector<size_t> members;
  for (size_t k = 0; k < loop.poles.size(); ++k) {
    const std::complex<double> p = loop.poles[k];
    // Tested first and by distance alone: a triple pole at 0 split by rounding into 1e-9 and
    // -5e-10 ± 8e-10j fails the relative test below, yet all three must count towards the order.
    if (std::abs(p) < origin) {
      at.push_back(0.0);
    } else if (std::abs(p.real()) <= kOnAxis * std::abs(p) && p.imag() > 0) {
      // Only the upper one of a pair such as ±2j is taken. The lower one still enters the residue
      // as an ordinary factor.
      at.push_back(p.imag());
    } else {
      continue;
    }
    members.push_back(k);
  }
  std::vector<AxisPole> poles;
  for (size_t i = 0; i < at.size(); ++i) {
    auto same = std::find_if(poles.begin(), poles.end(), [&](const AxisPole& p) {
      return std::abs(p.w - at[i]) <= std::max(origin, kOnAxis * at[i]);
    });
    if (same != poles.end()) {
      ++same->order;
    } else {
      poles.push_back({at[i], 1, 0.0});
    }
  }
  // The residue: L times (s - j w0)^order at s = j w0, the pole's own
  // members left out of the product.
  for (AxisPole& pole : poles) {
    const std::complex<double> s(0.0, pole.w);
    std::complex<double> residue = loop.gain;
    for (const auto& z : loop.zeros) residue *= s - z;
    for (size_t k = 0; k < loop.poles.size(); ++k) {
      // Leaving out a pole takes both tests, on the axis and at this point, with the tolerance
      // used for merging. For 1/(s^2 + 4) at 2j what is left is 1/(4j), an angle of -90 degrees.
      const bool member = std::find(members.begin(), members.end(), k) != members.end() &&
                          std::abs(loop.poles[k] - s) <= std::max(origin, kOnAxis * pole.w);
      if (!member) residue /= s - loop.poles[k];
    }
    pole.angle = std::arg(residue);
  }
  std::sort(poles.begin(), poles.end(),
            [](const AxisPole& a, const AxisPole& b) { return a.w < b.w; });
  return poles;
}

std::vector<CurvePoint> nyquistCurve(const Eigen::VectorXd& w,
                                     const std::vector<std::complex<double>>& values,
                                     const std::vector<AxisPole>& poles, double radius) {
  std::vector<CurvePoint> curve;
  size_t next = 0;  // the next pole to pass
  auto detour = [&](const AxisPole& pole) {
    const double from = pole.w == 0.0 ? 0.0 : -kPi / 2;
    for (int k = 0; k <= kDetourPoints; ++k) {
      // Dividing by (e exp(j t))^order subtracts order times t from the angle. With -90 degrees
      // and order 1 the arc runs from 0 to -180 degrees.
      const double t = from + (kPi / 2 - from) * k / kDetourPoints;
      curve.push_back({pole.w, std::polar(radius, pole.angle - pole.order * t), true, true});
    }
  };
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    // Several poles may lie between two samples. One exactly on a sample is passed before it, and
    // one below the first sample is skipped without an arc unless it is at 0.
    while (next < poles.size() && (poles[next].w == 0.0 || poles[next].w <= w(k))) {
      if (poles[next].w == 0.0 || poles[next].w >= w(0)) detour(poles[next]);
      ++next;
    }
    const std::complex<double> value = values[static_cast<size_t>(k)];
    // This comes after the poles are passed, so a sample lost on a pole doesn't lose the detour.
    if (!std::isfinite(value.real()) || !std::isfinite(value.imag())) continue;
    curve.push_back({w(k), onCircle(value, radius), std::abs(value) > radius, false});
  }
  return curve;
}

double nyquistRadius(const std::vector<std::complex<double>>& values, bool axisPole) {
  double largest = 0.0;
  for (const auto& v : values) {
    if (std::isfinite(std::abs(v))) largest = std::max(largest, std::abs(v));
  }
  if (axisPole) largest = kNyquistRadius;
  // Without finite samples or axis poles this gives 1.5.
  return std::clamp(largest, 1.5, kNyquistRadius);
}

std::vector<CurveArrow> curveArrows(const std::vector<std::complex<double>>& path, int count,
                                    double x0, double x1, double y0, double y1) {
  auto inside = [&](std::complex<double> p) {
    return p.real() >= x0 && p.real() <= x1 && p.imag() >= y0 && p.imag() <= y1;
  };
  double total = 0.0;
  for (size_t k = 1; k < path.size(); ++k) {
    if (inside(path[k - 1]) && inside(path[k])) total += std::abs(path[k] - path[k - 1]);
  }
  std::vector<CurveArrow> arrows;
  if (!(total > 0.0) || count <= 0) return arrows;
  double walked = 0.0;
  int placed = 0;
  for (size_t k = 1; k < path.size() && placed < count; ++k) {
    if (!(inside(path[k - 1]) && inside(path[k]))) continue;
    const std::complex<double> step = path[k] - path[k - 1];
    const double length = std::abs(step);
    // Every arrow whose place along the length falls on this step.
    while (placed < count && walked + length >= total * (placed + 0.5) / count && length > 0) {
      // Arrows sit in the middle of equal shares: two on a length of 2 go at 0.5 and 1.5. Steps
      // not wholly inside add to neither total nor walked, so the two stay comparable.
      const double part = (total * (placed + 0.5) / count - walked) / length;
      arrows.push_back({path[k - 1] + part * step, step / length});
      ++placed;
    }
    walked += length;
  }
  return arrows;
}
