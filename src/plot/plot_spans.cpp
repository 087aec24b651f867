#include "plot/plot_spans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Closer to 0 than this a root counts as at the origin.
double originBound(const std::vector<std::complex<double>>& roots) {
  double largest = 1.0;
  for (const auto& root : roots) {
    if (std::isfinite(std::abs(root))) largest = std::max(largest, std::abs(root));
  }
  return 1e-6 * largest;
}

bool awayFromOrigin(std::complex<double> root, double origin) {
  return std::isfinite(std::abs(root)) && std::abs(root) > origin;
}

// The smallest of 1, 2, 2.5, 3, 4, 5, 6, 8 times a power of ten that is at
// least `value`: a span whose axis gets round tick marks.
double roundUp(double value) {
  const double steps[] = {1, 2, 2.5, 3, 4, 5, 6, 8, 10};
  double decade = std::pow(10.0, std::floor(std::log10(value)));
  for (double step : steps) {
    // Within rounding of the step itself, the step.
    if (step * decade >= value * (1 - 1e-12)) return step * decade;
  }
  return 10 * decade;
}

// The decade that holds `value`, taking a value within rounding of a power of
// ten as that power: a solver's -10.000000000000005 is a root at 10 rad/s.
double decadeOf(double value, bool up) {
  const double exponent = std::log10(value), nearest = std::round(exponent);
  if (std::fabs(exponent - nearest) < 1e-12) return nearest;
  return up ? std::ceil(exponent) : std::floor(exponent);
}

}  // namespace

double defaultStepTime(const std::vector<std::complex<double>>& poles) {
  const double origin = originBound(poles);
  double growth = 0.0;  // the fastest, of the unstable poles
  double span = 0.0;
  for (const auto& pole : poles) {
    if (!awayFromOrigin(pole, origin)) continue;
    // Real parts this small against the pole's size are on the axis.
    const double size = std::abs(pole), decay = -pole.real();
    if (decay < -1e-9 * size) {
      growth = std::max(growth, -decay);
    } else if (decay > 1e-9 * size) {
      span = std::max(span, 5.0 / decay);
    } else {
      span = std::max(span, 3.0 * 2.0 * std::acos(-1.0) / std::abs(pole.imag()));
    }
  }
  if (growth > 0) return roundUp(5.0 / growth);
  return span > 0 ? roundUp(span) : 10.0;
}

std::pair<double, double> defaultFrequencyRange(const std::vector<std::complex<double>>& poles,
                                                const std::vector<std::complex<double>>& zeros) {
  const double origin = originBound(poles);
  double smallest = std::numeric_limits<double>::infinity(), largest = 0.0;
  for (const auto& pole : poles) {
    if (!awayFromOrigin(pole, origin)) continue;
    smallest = std::min(smallest, std::abs(pole));
    largest = std::max(largest, std::abs(pole));
  }
  // The band in which zeros count.
  const double low = largest > 0 ? 1e-4 * smallest : 1e-4;
  const double high = largest > 0 ? 1e4 * largest : 1e4;
  for (const auto& zero : zeros) {
    const double size = std::abs(zero);
    if (!awayFromOrigin(zero, origin) || size < low || size > high) continue;
    smallest = std::min(smallest, size);
    largest = std::max(largest, size);
  }
  if (largest == 0.0) return {0.01, 100.0};
  return {std::pow(10.0, decadeOf(smallest, false) - 2),
          std::pow(10.0, decadeOf(largest, true) + 2)};
}
