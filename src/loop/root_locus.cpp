/*
 * Computes the closed-loop poles of a one-input, one-output loop as its gain varies, with the
 * gains and points that shape their paths. rootLocusFacts comes first, since locusBox,
 * defaultHighGain and locusBranches all read the facts it gathers. Poles at a given gain are
 * eigenvalues of the closed-loop state matrix, whereas break points come from polynomials rebuilt
 * from the open-loop poles and zeros. locusBranches samples a range of gains, links the poles of
 * neighbouring gains into branches, and adds gains where a pole moves too far relative to the box.
 */
#include "loop/root_locus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/analysis.h"
#include "analysis/eigenvalues.h"
#include "loop/crossings.h"

namespace {

using Complex = std::complex<double>;
using Poly = std::vector<long double>;  // ascending powers of s

const double kInf = std::numeric_limits<double>::infinity();

// Multiplies by (s - r) for one root at a time, so the leading coefficient is 1: roots -1 and -2
// give {2, 3, 1}, and no roots give {1}. Only real parts are returned, so complex roots must come
// in conjugate pairs.
Poly fromRoots(const std::vector<Complex>& roots) {
  std::vector<std::complex<long double>> p{1.0L};
  for (const Complex& r : roots) {
    std::vector<std::complex<long double>> next(p.size() + 1, 0.0L);
    for (size_t k = 0; k < p.size(); ++k) {
      next[k + 1] += p[k];
      next[k] -= p[k] * std::complex<long double>(r);
    }
    p = next;
  }
  Poly real;
  for (const auto& c : p) real.push_back(c.real());
  return real;
}

Poly derivative(const Poly& p) {
  Poly d;
  for (size_t k = 1; k < p.size(); ++k) d.push_back(static_cast<long double>(k) * p[k]);
  return d;
}

// At most one factor may be empty, or the unsigned size would wrap. breakPoints meets this by
// pairing each derivative, empty for a constant, with a polynomial from fromRoots, which has at
// least one coefficient.
Poly product(const Poly& a, const Poly& b) {
  Poly p(a.size() + b.size() - 1, 0.0L);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) p[i + j] += a[i] * b[j];
  return p;
}

// The roots of p, its top coefficients below rounding of the others dropped,
// from the companion matrix.
std::vector<Complex> rootsOf(Poly p) {
  long double scale = 0;
  for (long double c : p) scale = std::max(scale, std::fabs(c));
  while (!p.empty() && std::fabs(p.back()) <= 1e-12L * scale) p.pop_back();
  // A constant has no roots, and a polynomial that is all zeros has been emptied by the trimming.
  if (p.size() < 2) return {};
  const int n = static_cast<int>(p.size()) - 1;
  Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(n, n);
  // The first row holds the negated lower coefficients over the leading one, highest power first.
  // For s^2 + 3s + 2 it is -3, -2, and with the 1 below the diagonal the eigenvalues are -1 and
  // -2.
  for (int k = 0; k < n; ++k) companion(0, k) = static_cast<double>(-p[n - 1 - k] / p[n]);
  for (int k = 1; k < n; ++k) companion(k, k - 1) = 1.0;
  return eigenvalues(companion).value_or(std::vector<Complex>{});
}

// The gain that puts a closed-loop pole at s, -1/L(s).
Complex gainAt(const Zpk& zpk, Complex s) { return -1.0 / zpk.at(s); }

// The tolerance is relative for roots larger than 1 and absolute below that: 2e-5 around -20, 1e-6
// around 0.
bool nearAny(Complex s, const std::vector<Complex>& roots) {
  return std::any_of(roots.begin(), roots.end(), [s](Complex r) {
    return std::abs(s - r) <= 1e-6 * std::max(1.0, std::abs(r));
  });
}

// The break points: the roots of N' D - N D' = 0 with a real positive gain.
std::vector<BreakPoint> breakPoints(const Zpk& zpk) {
  // With k = -D/N up to a constant factor, dk/ds = 0 becomes N'D - ND' = 0, so the gain of L is
  // not needed here. For 1/(s(s+1)) the difference is -1 - 2s, whose root is -1/2.
  const Poly n = fromRoots(zpk.zeros), d = fromRoots(zpk.poles);
  Poly a = product(derivative(n), d), b = product(n, derivative(d));
  Poly diff(std::max(a.size(), b.size()), 0.0L);
  for (size_t k = 0; k < a.size(); ++k) diff[k] += a[k];
  for (size_t k = 0; k < b.size(); ++k) diff[k] -= b[k];
  std::vector<BreakPoint> points;
  for (Complex s : rootsOf(diff)) {
    // Rounding can give a real root a tiny imaginary part. It is removed before the sign test,
    // which could otherwise drop the root.
    if (std::fabs(s.imag()) <= 1e-7 * std::max(1.0, std::abs(s))) s = s.real();
    if (s.imag() < 0) continue;  // a complex pair is named by its upper member
    // A multiple pole or zero is where branches start or end (k = 0 or
    // infinity), not a point they meet on the way.
    if (nearAny(s, zpk.poles) || nearAny(s, zpk.zeros)) continue;
    // The root is on the locus only if its gain is real and positive. For 1/(s(s+1)) at -1/2, L =
    // -4 and k = 0.25; for -1/((s+1)(s+2)) at -1.5, L = 4 and k = -0.25, which is dropped.
    const Complex k = gainAt(zpk, s);
    if (!std::isfinite(k.real()) || k.real() <= 0 || std::fabs(k.imag()) > 1e-7 * std::abs(k))
      continue;
    points.push_back({k.real(), s});
  }
  std::sort(points.begin(), points.end(),
            [](const BreakPoint& x, const BreakPoint& y) { return x.gain < y.gain; });
  return points;
}

Result<std::vector<AxisCrossing>> axisCrossings(const StateSpace& loop, const Zpk& zpk, double dc) {
  std::vector<AxisCrossing> crossings;
  // A static loop has no pole to cross; 1 + k L = 0 at its one gain is the
  // singular interconnection.
  if (zpk.poles.empty() && zpk.zeros.empty()) return crossings;
  // A real pole passes through 0 where 1 + k L(0) = 0: a DC gain of -0.25 gives k = 4.
  if (std::isfinite(dc) && dc != 0.0 && -1.0 / dc > 0) crossings.push_back({-1.0 / dc, 0.0});
  Result<std::vector<double>> w = realAxisCrossings(loop, zpk);
  // A loop real at every frequency (1/s^2) crosses nowhere in particular.
  if (w.ok()) {
    for (double x : *w) {
      // L is real at these frequencies, so its real part is enough. A crossing of the positive
      // axis gives a negative k and is dropped.
      const double k = -1.0 / responseAt(loop, x).real();
      if (std::isfinite(k) && k > 0) crossings.push_back({k, x});
    }
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const AxisCrossing& x, const AxisCrossing& y) { return x.gain < y.gain; });
  return crossings;
}

// Whether every pole at gain k lies in the left half-plane beyond its error.
bool stableAt(const StateSpace& loop, double k) {
  std::optional<std::vector<LocusPole>> poles = closedLoopPoles(loop, k);
  // The singular gain and a failed eigenvalue computation both count as not stable.
  if (!poles) return false;
  // With no poles at all this is true, which is how a static loop is stable on either side of its
  // singular gain.
  return std::all_of(poles->begin(), poles->end(),
                     [](const LocusPole& p) { return p.value.real() + p.error < 0; });
}

// The gains where stability can change split (0, inf); each piece is tested
// at one gain inside it.
std::vector<GainInterval> stableIntervals(const StateSpace& loop, const RootLocusFacts& facts) {
  std::vector<double> ends{0.0};
  for (const AxisCrossing& c : facts.crossings) ends.push_back(c.gain);
  if (facts.singularGain) ends.push_back(*facts.singularGain);
  std::sort(ends.begin(), ends.end());
  // Nearly equal ends are merged, so that no sliver between them is tested as an interval of its
  // own.
  ends.erase(std::unique(ends.begin(), ends.end(),
                         [](double x, double y) { return std::fabs(x - y) <= 1e-12 * y; }),
             ends.end());
  ends.push_back(kInf);
  std::vector<GainInterval> stable;
  for (size_t k = 0; k + 1 < ends.size(); ++k) {
    const double low = ends[k], high = ends[k + 1];
    // The test gain is half the upper end from 0, the geometric mean between two finite ends, and
    // twice the lower end towards infinity. Ends 0, 2, 4 and infinity are tested at 1, 2.83 and 8.
    const double inside = low == 0.0            ? (std::isfinite(high) ? high / 2 : 1.0)
                          : std::isfinite(high) ? std::sqrt(low * high)
                                                : 2 * low;
    if (stableAt(loop, inside)) stable.push_back({low, high});
  }
  return stable;
}

// Each pole of `next` paired with one of `previous`, nearest pairs first.
std::vector<Complex> matched(const std::vector<Complex>& previous,
                             const std::vector<Complex>& next) {
  // Both rows must hold the same number of poles; the loops below index `next` with the size of
  // `previous`.
  const size_t n = previous.size();
  std::vector<std::pair<double, std::pair<size_t, size_t>>> pairs;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) pairs.push_back({std::abs(previous[i] - next[j]), {i, j}});
  // Sorting by distance lets the closest pairs claim each other first. From {-1, -2} to {-2.1,
  // -0.9} the result is {-0.9, -2.1}, so each branch keeps its column.
  std::sort(pairs.begin(), pairs.end());
  std::vector<Complex> row(n);
  std::vector<bool> rowSet(n, false), used(n, false);
  for (const auto& p : pairs) {
    const auto [i, j] = p.second;
    // A pole already claimed on either side is skipped, so no pole is given to two branches.
    if (rowSet[i] || used[j]) continue;
    row[i] = next[j];
    rowSet[i] = used[j] = true;
  }
  return row;
}

// Limits a point to one box width or height beyond each side: a box from -1 to 1 keeps values in
// -3 to 3. Movement farther out then measures as zero and asks for no extra gains.
Complex clamped(Complex s, const LocusBox& box) {
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  return {std::clamp(s.real(), box.x0 - w, box.x1 + w),
          std::clamp(s.imag(), box.y0 - h, box.y1 + h)};
}

constexpr int kStartPoints = 200;
constexpr size_t kMostPoints = 20000;

}  // namespace

std::optional<std::vector<LocusPole>> closedLoopPoles(const StateSpace& loop, double k) {
  // With u = -k y and y = c x + d u, u = -k c x / (1 + k d), which gives the matrix below. The
  // loop must be 1x1, as only d(0, 0) is read.
  const double denominator = 1.0 + k * loop.d(0, 0);
  if (denominator == 0.0 || !std::isfinite(k)) return std::nullopt;
  const Eigen::MatrixXd a = loop.a - (k / denominator) * loop.b * loop.c;
  std::optional<std::vector<Eigenvalue>> values = eigenvaluesWithErrors(a);
  if (!values) return std::nullopt;
  std::vector<LocusPole> poles;
  for (const Eigenvalue& e : *values) poles.push_back({e.value, e.error});
  return poles;
}

Result<RootLocusFacts> rootLocusFacts(const StateSpace& loop) {
  if (loop.inputs() != 1 || loop.outputs() != 1) return Failure{"the loop transfer is not 1x1"};
  Result<Analysis> analysis = analyse(loop, true);
  if (!analysis.ok()) return analysis.failure();
  const Channel& l = analysis->channels[0];
  if (l.zpk.gain == 0.0) return Failure{"the loop transfer is 0"};
  RootLocusFacts facts;
  facts.zpk = l.zpk;
  const double d = loop.d(0, 0);
  if (d != 0.0 && -1.0 / d > 0) facts.singularGain = -1.0 / d;
  Result<std::vector<AxisCrossing>> crossings = axisCrossings(loop, l.zpk, l.dcGain);
  if (!crossings.ok()) return crossings.failure();
  facts.crossings = *crossings;
  // Needs the crossings and the singular gain already stored in `facts`, because they are the ends
  // of the intervals.
  facts.stable = stableIntervals(loop, facts);
  facts.breaks = breakPoints(l.zpk);
  const int excess = static_cast<int>(l.zpk.poles.size()) - static_cast<int>(l.zpk.zeros.size());
  if (excess > 0) {
    Complex sum = 0;
    for (const Complex& p : l.zpk.poles) sum += p;
    for (const Complex& z : l.zpk.zeros) sum -= z;
    // The imaginary parts of conjugate pairs cancel, so the real part is the whole sum. Poles 0,
    // -1 and -2 without zeros give -3 / 3 = -1.
    facts.centroid = sum.real() / excess;
    for (int q = 0; q < excess; ++q) {
      // Three more poles than zeros give 60, 180 and 300 degrees for a positive gain; two more
      // give 0 and 180 for a negative one.
      facts.asymptoteDegrees.push_back(l.zpk.gain > 0 ? (2 * q + 1) * 180.0 / excess
                                                      : q * 360.0 / excess);
    }
  }
  std::optional<std::vector<LocusPole>> unit = closedLoopPoles(loop, 1.0);
  // Without poles at gain 1 the list stays empty and the other facts are still returned.
  if (unit) {
    for (const LocusPole& p : *unit) facts.atUnitGain.push_back(p.value);
  }
  return facts;
}

LocusBox locusBox(const RootLocusFacts& facts) {
  std::vector<Complex> points(facts.zpk.poles);
  points.insert(points.end(), facts.zpk.zeros.begin(), facts.zpk.zeros.end());
  points.insert(points.end(), facts.atUnitGain.begin(), facts.atUnitGain.end());
  for (const AxisCrossing& c : facts.crossings) points.push_back({0.0, c.w});
  for (const BreakPoint& b : facts.breaks) points.push_back(b.s);
  if (!facts.asymptoteDegrees.empty()) points.push_back(facts.centroid);
  // Starting from 0 keeps the origin in the box, and one height for both signs makes it symmetric
  // about the real axis.
  double x0 = 0, x1 = 0, y = 0;
  for (const Complex& p : points) {
    if (!std::isfinite(p.real()) || !std::isfinite(p.imag())) continue;
    x0 = std::min(x0, p.real());
    x1 = std::max(x1, p.real());
    y = std::max(y, std::fabs(p.imag()));
  }
  // The tiny floor keeps the box from collapsing when there are no points away from the origin, as
  // for a static loop.
  const double size = std::max({x1 - x0, 2 * y, 1e-300});
  const double pad = 0.25 * size;
  double width = x1 - x0 + 2 * pad, height = 2 * y + 2 * pad;
  // Neither side much narrower than the other, so that the branches leaving
  // along the real axis have room above and below it.
  height = std::max(height, 0.6 * width);
  // Uses the height already raised above. Points from -3 to 0 on the real axis give width 4.5 and
  // height 1.5, which becomes 2.7; the width then stays.
  width = std::max(width, 0.6 * height);
  const double xm = (x0 + x1) / 2;
  return {xm - width / 2, xm + width / 2, -height / 2, height / 2};
}

double defaultHighGain(const RootLocusFacts& facts) {
  // Starting at 1 keeps unit gain in the range even if nothing else is of note. A largest crossing
  // at 6 gives 6000.
  double most = 1.0;
  for (const AxisCrossing& c : facts.crossings) most = std::max(most, c.gain);
  for (const BreakPoint& b : facts.breaks) most = std::max(most, b.gain);
  if (facts.singularGain) most = std::max(most, *facts.singularGain);
  return 1e3 * most;
}

Result<LocusBranches> locusBranches(const StateSpace& loop, const RootLocusFacts& facts,
                                    const LocusBox& box, double low, double high) {
  // Written as a negated condition so that NaN limits are refused too.
  if (!(low >= 0 && high > low && std::isfinite(high)))
    return Failure{"the range of gains is not 0 <= K1 < K2"};
  // Log-spaced from a thousandth of the smallest gain of note, with 0 itself.
  double smallest = 1.0;
  for (const AxisCrossing& c : facts.crossings) smallest = std::min(smallest, c.gain);
  for (const BreakPoint& b : facts.breaks) smallest = std::min(smallest, b.gain);
  // A logarithmic grid cannot start at 0, so 0 is added separately. With the smallest gain of note
  // 0.25 and a large `high`, the grid starts at 0.00025; the second term keeps the start below
  // `high`.
  const double start = low > 0 ? low : std::min(1e-3 * smallest, 1e-3 * high);
  std::vector<double> gains;
  if (low == 0.0) gains.push_back(0.0);
  for (int k = 0; k < kStartPoints; ++k)
    gains.push_back(start * std::pow(high / start, static_cast<double>(k) / (kStartPoints - 1)));
  // The power may round, so the upper end is set exactly.
  gains.back() = high;
  auto within = [&](double k) { return k > low && k < high; };
  for (const AxisCrossing& c : facts.crossings)
    if (within(c.gain)) gains.push_back(c.gain);
  for (const BreakPoint& b : facts.breaks)
    if (within(b.gain)) gains.push_back(b.gain);
  if (within(1.0)) gains.push_back(1.0);
  const std::optional<double> singular = facts.singularGain;
  // closedLoopPoles returns nothing at the singular gain, which would fail the whole call, so
  // gains within a relative 1e-9 of it are left out.
  auto stepsOver = [&](double k) {
    return singular && std::fabs(k - *singular) <= 1e-9 * *singular;
  };
  gains.erase(std::remove_if(gains.begin(), gains.end(), stepsOver), gains.end());
  std::sort(gains.begin(), gains.end());
  gains.erase(std::unique(gains.begin(), gains.end()), gains.end());

  const double tolerance = 0.004 * std::max(box.x1 - box.x0, box.y1 - box.y0);
  LocusBranches branches;
  for (int pass = 0;; ++pass) {
    branches.gains = gains;
    branches.rows.clear();
    for (double k : gains) {
      std::optional<std::vector<LocusPole>> poles = closedLoopPoles(loop, k);
      if (!poles) return Failure{"no eigenvalues of the closed loop at gain " + std::to_string(k)};
      std::vector<Complex> row;
      for (const LocusPole& p : *poles) row.push_back(p.value);
      // Each row is put in the order of the row before it, so column j follows one branch through
      // all the gains.
      branches.rows.push_back(branches.rows.empty() ? row : matched(branches.rows.back(), row));
    }
    // Refinement stops here with the rows just computed for this grid, even if some steps are
    // still longer than the tolerance.
    if (pass == 16 || gains.size() >= kMostPoints) break;
    std::vector<double> added;
    for (size_t i = 0; i + 1 < gains.size(); ++i) {
      const double k0 = gains[i], k1 = gains[i + 1];
      // An interval this narrow is not split further, however far the poles move across it.
      if (k1 - k0 <= 1e-12 * k1) continue;
      double move = 0;
      for (size_t j = 0; j < branches.rows[i].size(); ++j) {
        move = std::max(move, std::abs(clamped(branches.rows[i][j], box) -
                                       clamped(branches.rows[i + 1][j], box)));
      }
      if (move <= tolerance) continue;
      // The geometric mean keeps the logarithmic spacing; it would be 0 for an interval starting
      // at 0, so that one is halved instead.
      const double mid = k0 > 0 ? std::sqrt(k0 * k1) : k1 / 2;
      if (!stepsOver(mid)) added.push_back(mid);
    }
    // The limit is tested before the new gains go in, so the final grid stays within kMostPoints
    // when refinement adds to it.
    if (added.empty() || gains.size() + added.size() > kMostPoints) break;
    gains.insert(gains.end(), added.begin(), added.end());
    std::sort(gains.begin(), gains.end());
  }
  return branches;
}
