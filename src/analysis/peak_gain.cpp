#include "analysis/peak_gain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/frequency_response.h"
#include "analysis/slicot.h"
#include "format/number_text.h"

namespace {

// AB13DD's relative tolerance on the norm.
constexpr double kTolerance = 1e-10;
// How far the response at the peak may lie below the norm.
constexpr double kAgreement = 1e-6;

}  // namespace

Result<PeakGain> peakGain(const StateSpace& system) {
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
  double fpeak[2] = {0.0, 1.0}, gpeak[2] = {0.0, 1.0};
  const double e = 1.0, tol = kTolerance;
  const FortranInt lde = 1;
  FortranInt info = 0;
  ab13dd_("C", "I", "S", "D", &n, &m, &p, fpeak, a.data(), &ld, &e, &lde, b.data(), &ld, c.data(),
          &ldp, d.data(), &ldp, gpeak, &tol, iwork.data(), dwork.data(), &ldwork, cwork.data(),
          &lcwork, &info, 1, 1, 1, 1);
  if (info != 0) return Failure{"SLICOT AB13DD failed (INFO " + std::to_string(info) + ")"};
  if (gpeak[1] == 0.0) return Failure{"the peak is infinite: a pole on the imaginary axis"};
  const double norm = gpeak[0] / gpeak[1];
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
