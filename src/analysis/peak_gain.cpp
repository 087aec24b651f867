#include "analysis/peak_gain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/balance.h"
#include "analysis/eigenvalues.h"
#include "analysis/frequency_response.h"
#include "analysis/slicot.h"
#include "format/number_text.h"

namespace {

// AB13DD's relative tolerance on the norm.
constexpr double kTolerance = 1e-10;
// How far the response at the peak may lie below the norm.
constexpr double kAgreement = 1e-6;

// The response on a grid of 50 a decade, two decades beyond the poles on
// either side: the start AB13DD is given, and the samples its peak must not
// fall below.
struct Samples {
  Eigen::VectorXd w;
  Eigen::VectorXd gain;
};

Samples gridSamples(const StateSpace& system) {
  double low = 1.0, high = 1.0;
  // A lightly damped pair peaks near its imaginary part, narrower than the
  // grid's steps: those frequencies are sampled too.
  std::vector<double> resonances;
  if (const auto poles = eigenvalues(system.a)) {
    bool first = true;
    for (const std::complex<double>& p : *poles) {
      const double size = std::abs(p);
      if (size == 0.0) continue;
      low = first ? size : std::min(low, size);
      high = first ? size : std::max(high, size);
      first = false;
      if (p.imag() > 0.0) resonances.push_back(p.imag());
    }
  }
  low /= 100.0;
  high *= 100.0;
  const int n = static_cast<int>(std::ceil(50.0 * std::log10(high / low))) + 1;
  const Eigen::VectorXd grid = logSpaced(low, high, n);
  std::vector<double> w(grid.data(), grid.data() + grid.size());
  w.insert(w.end(), resonances.begin(), resonances.end());
  std::sort(w.begin(), w.end());
  Samples samples{Eigen::Map<Eigen::VectorXd>(w.data(), w.size()), Eigen::VectorXd()};
  const FrequencyResponse r = frequencyResponse(system, samples.w);
  samples.gain = (r.magnitudeDb.col(0).array() / 20.0 * std::log(10.0)).exp();
  return samples;
}

}  // namespace

Result<PeakGain> peakGain(const StateSpace& given) {
  // A diagram's companion forms hold 1e18 beside 1; AB13DD's own scaling
  // does not undo that, and its peak then falls short.
  Result<BalancedSystem> even = balanced(given);
  if (!even.ok()) return even.failure();
  const StateSpace& system = even->system;
  const FortranInt n = system.states(), m = system.inputs(), p = system.outputs();
  const FortranInt ld = std::max<FortranInt>(n, 1), ldp = std::max<FortranInt>(p, 1);
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(ld, ld), b = Eigen::MatrixXd::Zero(ld, m),
                  c = Eigen::MatrixXd::Zero(ldp, ld);
  a.topLeftCorner(n, n) = system.a;
  b.topRows(n) = system.b;
  c.topLeftCorner(p, n) = system.c;
  const Eigen::MatrixXd d = system.d;
  const FortranInt ldwork =
      2 * std::max<FortranInt>(1, 15 * n * n + p * p + m * m + (6 * n + 3) * (p + m) + 4 * p * m +
                                      n * m + 22 * n + 7 * std::min(p, m));
  const FortranInt lcwork =
      2 * std::max<FortranInt>(1, (n + m) * (n + p) + 2 * std::min(p, m) + std::max(p, m));
  std::vector<double> dwork(ldwork);
  std::vector<std::complex<double>> cwork(lcwork);
  std::vector<FortranInt> iwork(ld);
  // AB13DD, started from the peak of no sample, can settle on a lower
  // local peak (a lightly damped unstable pair beside a higher one).
  const Samples samples = gridSamples(system);
  Eigen::Index top = 0;
  const double sampled = samples.gain.size() ? samples.gain.maxCoeff(&top) : 0.0;
  double fpeak[2] = {samples.gain.size() && std::isfinite(sampled) ? samples.w(top) : 0.0, 1.0},
         gpeak[2] = {0.0, 1.0};
  const double e = 1.0, tol = kTolerance;
  const FortranInt lde = 1;
  FortranInt info = 0;
  ab13dd_("C", "I", "S", "D", &n, &m, &p, fpeak, a.data(), &ld, &e, &lde, b.data(), &ld, c.data(),
          &ldp, d.data(), &ldp, gpeak, &tol, iwork.data(), dwork.data(), &ldwork, cwork.data(),
          &lcwork, &info, 1, 1, 1, 1);
  if (info != 0) return Failure{"SLICOT AB13DD failed (INFO " + std::to_string(info) + ")"};
  if (gpeak[1] == 0.0) return Failure{"the peak is infinite: a pole on the imaginary axis"};
  const double norm = gpeak[0] / gpeak[1];
  if (sampled > norm * (1.0 + kAgreement)) {
    return Failure{"the peak of " + numberText(norm, 6) + " is below the response at " +
                   numberText(samples.w(top), 6) + " rad/s (" + numberText(sampled, 6) + ")"};
  }
  if (fpeak[1] == 0.0) {
    // Approached as w grows: |d|.
    if (std::fabs(std::fabs(d(0, 0)) - norm) > kAgreement * norm)
      return Failure{"the peak at infinite frequency is not |d|"};
    return PeakGain{std::fabs(d(0, 0)), std::numeric_limits<double>::infinity()};
  }
  const double w = fpeak[0] / fpeak[1];
  double gain = 0.0;
  if (w == 0.0) {
    // The DC value, from the response just above 0 where it is flat.
    gain = std::pow(
        10.0,
        frequencyResponse(system, Eigen::VectorXd::Constant(1, 1e-300)).magnitudeDb(0, 0) / 20.0);
  } else {
    Result<FrequencyResponse> r = vouchedFrequencyResponse(system, Eigen::VectorXd::Constant(1, w));
    if (!r.ok()) return r.failure();
    gain = std::pow(10.0, r->magnitudeDb(0, 0) / 20.0);
  }
  if (!(std::fabs(gain - norm) <= kAgreement * norm)) {
    return Failure{"the peak of " + numberText(norm, 6) + " at " + numberText(w, 6) +
                   " rad/s is not confirmed by the response there (" + numberText(gain, 6) + ")"};
  }
  return PeakGain{gain, w};
}
