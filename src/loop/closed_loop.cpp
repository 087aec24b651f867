/*
 * Closes unit negative feedback around a one-channel loop L and measures the result.
 * closedLoopSystems forms S = 1/(1 + L), T = L/(1 + L) and S - T as state spaces; closedLoop takes
 * the poles from S first, because the stability they show decides which measures follow. The peaks
 * combine a norm computation with a local search, and the peak of |S - T| gives the disk margin.
 * Failures are passed up as Result values, with the name of the peak added where one was being
 * computed.
 */
#include "loop/closed_loop.h"

#include <cmath>
#include <limits>

#include "analysis/analysis.h"
#include "analysis/frequency_response.h"
#include "analysis/zpk.h"
#include "loop/crossings.h"

namespace {

// The poles of a one-channel system, tidied, and where they lie.
struct Poles {
  std::vector<std::complex<double>> values;
  Stability stability = Stability::kStable;
};

// tidyRoots must run before the classification, because the comparison with exactly 0 relies on
// its rounding. The channel (0, 0) is the whole system here, as it has one input and one output.
Result<Poles> polesOf(const StateSpace& system) {
  Result<ZpkMatrix> zpk = minimalZpk(system);
  if (!zpk.ok()) return zpk.failure();
  Poles poles{zpk->channel(0, 0).poles, Stability::kStable};
  std::vector<double> errors = zpk->errorsOf(0, 0).poles;
  tidyRoots(poles.values, errors);
  // tidyRoots sets a real part within its error to 0: on the axis.
  for (const std::complex<double>& p : poles.values) {
    // One pole in the right half plane settles the matter: kMarginal is set only while the state
    // is still kStable, so an axis pole found later cannot hide an unstable one.
    if (p.real() > 0.0) {
      poles.stability = Stability::kUnstable;
    } else if (p.real() == 0.0 && poles.stability == Stability::kStable) {
      poles.stability = Stability::kMarginal;
    }
  }
  return poles;
}

// The bandwidth of T from its zero-pole-gain form.
Result<std::optional<double>> bandwidthOf(const StateSpace& t) {
  Result<ZpkMatrix> zpk = minimalZpk(t);
  if (!zpk.ok()) return zpk.failure();
  const double dc = std::fabs(dcGain(zpk->channel(0, 0)));
  // The negated test also catches NaN. Without a finite, nonzero DC gain there is no level to fall
  // 3 dB from, so the result is a success holding no value, not a failure.
  if (!(dc > 0.0) || std::isinf(dc)) return std::optional<double>();
  // The level is 3 dB below the DC gain: 10^(-3/20) is about 0.708, so a DC gain of 1 looks for
  // crossings of 0.708.
  const std::vector<double> w =
      magnitudeCrossings(t, zpk->channel(0, 0), dc * std::pow(10.0, -3.0 / 20.0));
  if (w.empty()) return std::optional<double>();
  return std::optional<double>(w.front());
}

double magnitudeAt(const StateSpace& g, double w) { return std::abs(responseAt(g, w)); }

// The largest |G(jw)| for w within a factor of 1.01 of w0, by golden
// section on a log axis.
std::pair<double, double> localPeak(const StateSpace& g, double w0) {
  // w0 must be positive, since its logarithm is taken.
  double lo = std::log(w0 / 1.01), hi = std::log(w0 * 1.01);
  // The interval starts about 0.02 wide and shrinks to 0.618 of its width per pass, so roughly 64
  // passes reach 1e-15. Farther from 0 the limit may be out of reach, as doubles near 10 lie about
  // 1.8e-15 apart; the count of 100 then ends the loop.
  for (int k = 0; k < 100 && hi - lo > 1e-15; ++k) {
    const double a = lo + 0.381966 * (hi - lo), b = lo + 0.618034 * (hi - lo);
    // The half with the larger value is kept, which finds the peak if the range holds just one.
    if (magnitudeAt(g, std::exp(a)) < magnitudeAt(g, std::exp(b))) {
      lo = a;
    } else {
      hi = b;
    }
  }
  const double w = std::exp((lo + hi) / 2.0);
  return {magnitudeAt(g, w), w};
}

// The peak of |G|: AB13DD's, unless a stationary point of |G|^2 found from
// polynomial roots lies higher (AB13DD has been seen to stop short of a
// lightly damped peak beside a flat DC gain); vouched for where it lies.
Result<PeakGain> peakOf(const StateSpace& g) {
  Result<PeakGain> norm = peakGain(g);
  Result<ZpkMatrix> zpk = minimalZpk(g);
  if (!zpk.ok()) return zpk.failure();
  PeakGain best = norm.ok() ? *norm : PeakGain{};
  for (double w0 : stationaryCandidates(zpk->channel(0, 0))) {
    const auto [gain, w] = localPeak(g, w0);
    // The small margin keeps the norm's own result unless the candidate is higher by more than
    // rounding.
    if (gain > best.gain * (1.0 + 1e-12)) best = PeakGain{gain, w};
  }
  // A failed norm is forgiven when the search over the candidates found a positive gain.
  if (!norm.ok() && best.gain == 0.0) return norm.failure();
  // A peak at frequency 0 or at infinity skips this check.
  if (std::isfinite(best.w) && best.w > 0.0) {
    Result<FrequencyResponse> r = vouchedFrequencyResponse(g, Eigen::VectorXd::Constant(1, best.w));
    if (!r.ok()) return r.failure();
  }
  return best;
}

}  // namespace

Result<ClosedLoopSystems> closedLoopSystems(const StateSpace& loop) {
  // With u = r - y and y = Cx + Du, u = (r - Cx)/(1 + D); a zero divisor leaves u undefined.
  const double denominator = 1.0 + loop.d(0, 0);
  if (denominator == 0.0) return Failure{"1 + L is 0 at infinite frequency: no closed loop"};
  const Eigen::MatrixXd a = loop.a - loop.b * loop.c / denominator;
  const Eigen::MatrixXd b = loop.b / denominator;
  const Eigen::MatrixXd c = loop.c / denominator;
  const double d = loop.d(0, 0) / denominator;
  auto scalar = [](double v) { return Eigen::MatrixXd::Constant(1, 1, v); };
  // The outputs are u for S, y for T and u - y for the difference, so the three share a and b. For
  // D = 3 the direct terms are 0.25, 0.75 and -0.5.
  return ClosedLoopSystems{StateSpace{a, b, -c, scalar(1.0 / denominator)},
                           StateSpace{a, b, c, scalar(d)},
                           StateSpace{a, b, -2.0 * c, scalar((1.0 - loop.d(0, 0)) / denominator)}};
}

// An alpha of 1 gives gains from 1/3 to 3 and a phase of about 53.1 degrees; 0 gives gains of 1
// and no phase.
DiskMargin diskMarginOf(double alpha) {
  DiskMargin disk;
  disk.alpha = alpha;
  // From alpha = 2 on, the lower gain is 0 and the upper one infinite. The order of the arguments
  // matters: an infinite alpha makes the quotient NaN, and std::max then returns its first
  // argument, 0.
  disk.gainLow = std::max(0.0, (2.0 - alpha) / (2.0 + alpha));
  disk.gainHigh =
      alpha >= 2.0 ? std::numeric_limits<double>::infinity() : (2.0 + alpha) / (2.0 - alpha);
  disk.phaseDegrees = 2.0 * std::atan(alpha / 2.0) * 180.0 / M_PI;
  return disk;
}

Result<ClosedLoop> closedLoop(const StateSpace& loop) {
  Result<ClosedLoopSystems> systems = closedLoopSystems(loop);
  if (!systems.ok()) return systems.failure();
  // The poles of S serve for T and S - T as well, since their output matrices differ only by a
  // scale.
  Result<Poles> poles = polesOf(systems->s);
  if (!poles.ok()) return poles.failure();
  ClosedLoop result;
  result.poles = poles->values;
  result.stability = poles->stability;
  // Poles on the axis make the peaks unbounded, so the remaining fields keep their defaults.
  if (result.stability == Stability::kMarginal) return result;
  Result<PeakGain> s = peakOf(systems->s);
  if (!s.ok()) return Failure{"the peak of |S|: " + s.error()};
  Result<PeakGain> t = peakOf(systems->t);
  if (!t.ok()) return Failure{"the peak of |T|: " + t.error()};
  result.peakS = *s;
  result.peakT = *t;
  Result<std::optional<double>> bandwidth = bandwidthOf(systems->t);
  if (!bandwidth.ok()) return bandwidth.failure();
  result.bandwidth = *bandwidth;
  if (result.stability == Stability::kStable) {
    Result<PeakGain> difference = peakOf(systems->difference);
    if (!difference.ok()) return Failure{"the peak of |S - T|: " + difference.error()};
    // A peak of 2 gives alpha = 1.
    result.disk = diskMarginOf(2.0 / difference->gain);
    result.disk.w = difference->w;
  } else {
    // An unstable loop has no margin to lose, so alpha is 0, though its peaks and bandwidth are
    // still reported.
    result.disk = diskMarginOf(0.0);
  }
  return result;
}
