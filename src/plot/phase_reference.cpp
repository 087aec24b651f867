#include "plot/phase_reference.h"

#include <cmath>

namespace {

const double kPi = std::acos(-1.0);
// A real part below this against the root's size is rounding of a root on
// the axis: such a root turns the phase the same way whatever its sign.
constexpr double kOnTheAxis = 1e-6;

// The angle of jw - root in radians, followed continuously from w = 0. Left
// of the axis (or on it) jw - root stays in the right half-plane, where
// atan2 is continuous. Right of it the point crosses the negative real axis
// where w reaches Im root > 0, and atan2's jump there is undone.
double factorAngle(std::complex<double> root, double w) {
  if (std::abs(root.real()) <= kOnTheAxis * std::abs(root)) root = {0.0, root.imag()};
  const double angle = std::atan2(w - root.imag(), -root.real());
  if (root.real() > 0 && root.imag() > 0 && w >= root.imag()) return angle - 2 * kPi;
  return angle;
}

}  // namespace

double referencePhase(const Zpk& channel, double w) {
  double angle = channel.gain < 0 ? kPi : 0.0;
  for (const auto& zero : channel.zeros) angle += factorAngle(zero, w);
  for (const auto& pole : channel.poles) angle -= factorAngle(pole, w);
  return angle * 180.0 / kPi;
}

void alignPhase(Eigen::Ref<Eigen::VectorXd> phaseDeg, const Eigen::VectorXd& w,
                const Zpk& channel) {
  for (Eigen::Index k = 0; k < phaseDeg.size(); ++k) {
    if (std::isnan(phaseDeg(k))) continue;
    const double reference = referencePhase(channel, w(k));
    phaseDeg(k) -= 360.0 * std::round((phaseDeg(k) - reference) / 360.0);
  }
}
