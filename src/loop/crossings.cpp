#include "loop/crossings.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "analysis/eigenvalues.h"
#include "analysis/frequency_response.h"

namespace {

using Coefficients = std::vector<long double>;
using Complex = std::complex<double>;

Coefficients product(const Coefficients& p, const Coefficients& q) {
  if (p.empty() || q.empty()) return {};
  Coefficients r(p.size() + q.size() - 1, 0.0L);
  for (size_t i = 0; i < p.size(); ++i) {
    for (size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
  }
  return r;
}

Coefficients sum(Coefficients p, const Coefficients& q, long double factor) {
  if (q.size() > p.size()) p.resize(q.size(), 0.0L);
  for (size_t i = 0; i < q.size(); ++i) p[i] += factor * q[i];
  return p;
}

// x p(x).
Coefficients timesX(Coefficients p) {
  if (!p.empty()) p.insert(p.begin(), 0.0L);
  return p;
}

// |P(jw)|^2 = even^2 + x odd^2.
Coefficients squaredMagnitude(const AxisPolynomial& p) {
  return sum(product(p.even, p.even), timesX(product(p.odd, p.odd)), 1.0L);
}

// The sign of a sample of the crossing function; 0 where it cannot be told
// (a NaN on a pole of the axis).
using SignAt = std::function<int(double)>;

int signOf(double value) {
  if (std::isnan(value)) return 0;
  return value > 0.0 ? 1 : value < 0.0 ? -1 : 0;
}

// The frequency, to the last bits, where the sign changes between lo and hi.
double bisect(const SignAt& sign, double lo, double hi, int signLo) {
  for (int k = 0; k < 200 && hi - lo > 4e-16 * hi; ++k) {
    const double mid = std::sqrt(lo * hi);
    if (mid <= lo || mid >= hi) break;
    const int s = sign(mid);
    if (s == 0) return mid;
    if (s == signLo) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return std::sqrt(lo * hi);
}

// The frequencies the signs are sampled at: a grid of 20 a decade over the
// dynamics and the candidates, and between any two neighbouring candidates
// their geometric mean, so that no two candidates share an interval.
std::vector<double> samplePoints(const Zpk& zpk, std::vector<double> candidates) {
  std::sort(candidates.begin(), candidates.end());
  std::vector<double> scales = candidates;
  for (const auto* roots : {&zpk.zeros, &zpk.poles}) {
    for (const Complex& r : *roots) {
      if (std::abs(r) > 0.0) scales.push_back(std::abs(r));
    }
  }
  if (scales.empty()) scales.push_back(1.0);
  const double low = *std::min_element(scales.begin(), scales.end()) / 100.0;
  const double high = *std::max_element(scales.begin(), scales.end()) * 100.0;
  const int n = std::max(2, static_cast<int>(std::ceil(20.0 * std::log10(high / low))) + 1);
  const Eigen::VectorXd grid = logSpaced(low, high, n);
  std::vector<double> points(grid.data(), grid.data() + grid.size());
  for (size_t k = 0; k + 1 < candidates.size(); ++k) {
    points.push_back(std::sqrt(candidates[k] * candidates[k + 1]));
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// Every sign change between neighbouring points, bisected.
std::vector<double> signChanges(const SignAt& sign, const std::vector<double>& points) {
  std::vector<double> found;
  double last = 0.0;
  int lastSign = 0;
  for (double w : points) {
    const int s = sign(w);
    if (s == 0) continue;
    if (lastSign != 0 && s != lastSign) found.push_back(bisect(sign, last, w, lastSign));
    last = w;
    lastSign = s;
  }
  return found;
}

std::vector<double> crossings(const Zpk& zpk, const Coefficients& polynomial, const SignAt& sign) {
  return signChanges(sign, samplePoints(zpk, positiveRootCandidates(polynomial)));
}

// A pole on the axis turns Im G from -inf to +inf, and a zero there passes
// G through 0: the sign changes, yet G crosses no part of the real axis.
bool onAxisRoot(const std::vector<Complex>& roots, double w) {
  for (const Complex& p : roots) {
    const double size = std::abs(p);
    if (std::fabs(p.real()) <= 1e-9 * size && std::fabs(std::fabs(p.imag()) - w) <= 1e-6 * w)
      return true;
  }
  return false;
}

}  // namespace

AxisPolynomial axisPolynomial(long double k, const std::vector<Complex>& roots) {
  // Ascending coefficients of k prod (s - r) in s, complex roots in pairs
  // giving real coefficients.
  std::vector<std::complex<long double>> s = {std::complex<long double>(k, 0.0L)};
  for (const Complex& r : roots) {
    std::vector<std::complex<long double>> next(s.size() + 1, 0.0L);
    const std::complex<long double> root(r.real(), r.imag());
    for (size_t i = 0; i < s.size(); ++i) {
      next[i + 1] += s[i];
      next[i] -= root * s[i];
    }
    s = next;
  }
  // s^(2m) = (-x)^m, s^(2m+1) = j w (-x)^m.
  AxisPolynomial p;
  for (size_t i = 0; i < s.size(); ++i) {
    const long double c = s[i].real() * ((i / 2) % 2 == 0 ? 1.0L : -1.0L);
    (i % 2 == 0 ? p.even : p.odd).push_back(c);
  }
  return p;
}

std::vector<double> positiveRootCandidates(const Coefficients& coefficients) {
  Coefficients c = coefficients;
  while (!c.empty() && c.back() == 0.0L) c.pop_back();
  // Roots at x = 0 are w = 0, no crossing of w > 0.
  while (!c.empty() && c.front() == 0.0L) c.erase(c.begin());
  const int degree = static_cast<int>(c.size()) - 1;
  if (degree < 1) return {};
  // Scaled to x = x0 y with x0 the roots' geometric mean, so that the
  // companion matrix spans a range of sizes a double holds.
  const long double x0 = std::pow(std::fabs(c.front() / c.back()), 1.0L / degree);
  Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(degree, degree);
  long double scale = 1.0L;
  for (int i = 0; i < degree; ++i) {
    companion(i, degree - 1) =
        static_cast<double>(-c[i] * scale / (c.back() * std::pow(x0, degree)));
    scale *= x0;
    if (i + 1 < degree) companion(i + 1, i) = 1.0;
  }
  const auto roots = eigenvalues(companion);
  std::vector<double> candidates;
  if (!roots) return candidates;
  for (const Complex& y : *roots) {
    // Loose: a real root rounding has pushed off the axis stays a candidate;
    // the bisection on the exact response decides.
    if (y.real() > 0.0 && std::fabs(y.imag()) <= 0.2 * std::abs(y)) {
      candidates.push_back(std::sqrt(static_cast<double>(x0) * y.real()));
    }
  }
  return candidates;
}

std::vector<double> stationaryCandidates(const Zpk& zpk) {
  // |G|^2 = P / Q in x: (P' Q - P Q') = 0.
  const Coefficients p = squaredMagnitude(axisPolynomial(zpk.gain, zpk.zeros));
  const Coefficients q = squaredMagnitude(axisPolynomial(1.0L, zpk.poles));
  auto derivative = [](const Coefficients& c) {
    Coefficients d;
    for (size_t i = 1; i < c.size(); ++i) d.push_back(static_cast<long double>(i) * c[i]);
    return d;
  };
  return positiveRootCandidates(sum(product(derivative(p), q), product(p, derivative(q)), -1.0L));
}

std::complex<double> responseAt(const StateSpace& g, double w) {
  const FrequencyResponse r = frequencyResponse(g, Eigen::VectorXd::Constant(1, w));
  return std::polar(std::pow(10.0, r.magnitudeDb(0, 0) / 20.0), r.phaseDeg(0, 0) * M_PI / 180.0);
}

std::vector<double> magnitudeCrossings(const StateSpace& g, const Zpk& zpk, double level) {
  const AxisPolynomial top = axisPolynomial(zpk.gain, zpk.zeros);
  const AxisPolynomial bottom = axisPolynomial(1.0L, zpk.poles);
  const long double l = level;
  const Coefficients f = sum(squaredMagnitude(top), squaredMagnitude(bottom), -l * l);
  const double levelDb = 20.0 * std::log10(level);
  const SignAt sign = [&](double w) {
    return signOf(frequencyResponse(g, Eigen::VectorXd::Constant(1, w)).magnitudeDb(0, 0) -
                  levelDb);
  };
  return crossings(zpk, f, sign);
}

Result<std::vector<double>> realAxisCrossings(const StateSpace& g, const Zpk& zpk) {
  const AxisPolynomial top = axisPolynomial(zpk.gain, zpk.zeros);
  const AxisPolynomial bottom = axisPolynomial(1.0L, zpk.poles);
  // Im(N conj D) / w = odd_N even_D - even_N odd_D.
  const Coefficients h = sum(product(top.odd, bottom.even), product(top.even, bottom.odd), -1.0L);
  long double size = 0.0L;
  for (long double c : h) size = std::max(size, std::fabs(c));
  if (size == 0.0L) {
    // A gain is real everywhere and crosses nothing; L = 1/(s^2 + 1) is real
    // too, and jumps across the axis only at its poles and zeros.
    if (zpk.zeros.empty() && zpk.poles.empty()) return std::vector<double>();
    return Failure{"the loop transfer is real at every frequency"};
  }
  const SignAt sign = [&](double w) {
    return signOf(std::sin(frequencyResponse(g, Eigen::VectorXd::Constant(1, w)).phaseDeg(0, 0) *
                           M_PI / 180.0));
  };
  std::vector<double> found;
  for (double w : crossings(zpk, h, sign)) {
    if (!onAxisRoot(zpk.poles, w) && !onAxisRoot(zpk.zeros, w)) found.push_back(w);
  }
  return found;
}
