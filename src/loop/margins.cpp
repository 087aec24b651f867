/*
 * Finds where a one-input, one-output loop L meets the negative real axis and the unit circle, and
 * turns each meeting into a margin. loopMargins analyses the loop, then addGainMargins and
 * addPhaseMargins get crossing frequencies, evaluate L there through vouchedAt and append to one
 * shared Margins. The smallest margins are chosen last because they are stored as indices into the
 * finished vectors. A failure at any step is passed up, so a caller gets no partial result.
 */
#include "loop/margins.h"

#include <cmath>

#include "analysis/analysis.h"
#include "analysis/frequency_response.h"
#include "analysis/zpk.h"
#include "loop/crossings.h"

namespace {

constexpr double kDegrees = 180.0 / M_PI;

// The vouched samples of L at the frequencies, as complex numbers.
Result<std::vector<std::complex<double>>> vouchedAt(const StateSpace& loop,
                                                    const std::vector<double>& w) {
  std::vector<std::complex<double>> values;
  if (w.empty()) return values;
  const Eigen::VectorXd frequencies = Eigen::Map<const Eigen::VectorXd>(w.data(), w.size());
  Result<FrequencyResponse> r = vouchedFrequencyResponse(loop, frequencies, {"L"});
  if (!r.ok()) return r.failure();
  // The response arrives in dB and degrees: -6.02 dB at -180 degrees becomes about -0.5.
  for (size_t k = 0; k < w.size(); ++k) {
    values.push_back(
        std::polar(std::pow(10.0, r->magnitudeDb(k, 0) / 20.0), r->phaseDeg(k, 0) / kDegrees));
  }
  return values;
}

// The magnitude must be above 0: 0.5 gives gain 2 and +6.02 dB.
GainMargin gainMarginAt(double w, double magnitude) {
  return GainMargin{w, 1.0 / magnitude, -20.0 * std::log10(magnitude)};
}

// 180 + angle, into (-180, 180].
double phaseMarginDegrees(std::complex<double> value) {
  // std::arg lies between -180 and 180 degrees, so the sum starts between 0 and 360. An angle of
  // 90 gives 270, which wraps to -90.
  double degrees = 180.0 + std::arg(value) * kDegrees;
  if (degrees > 180.0) degrees -= 360.0;
  if (degrees <= -180.0) degrees += 360.0;
  return degrees;
}

Status addGainMargins(const StateSpace& loop, const Zpk& zpk, double dc, Margins& margins) {
  // w = 0 when L(0) is real and negative (finite: no pole at 0).
  if (std::isfinite(dc) && dc < 0.0) margins.gain.push_back(gainMarginAt(0.0, -dc));
  Result<std::vector<double>> w = realAxisCrossings(loop, zpk);
  if (!w.ok()) return w.failure();
  Result<std::vector<std::complex<double>>> values = vouchedAt(loop, *w);
  if (!values.ok()) return values.failure();
  for (size_t k = 0; k < w->size(); ++k) {
    // The crossings of the positive real axis are no phase crossovers.
    if ((*values)[k].real() < 0.0)
      margins.gain.push_back(gainMarginAt((*w)[k], std::abs((*values)[k])));
  }
  return {};
}

Status addPhaseMargins(const StateSpace& loop, const Zpk& zpk, Margins& margins) {
  const std::vector<double> w = magnitudeCrossings(loop, zpk, 1.0);
  Result<std::vector<std::complex<double>>> values = vouchedAt(loop, w);
  if (!values.ok()) return values.failure();
  for (size_t k = 0; k < w.size(); ++k) {
    PhaseMargin margin{w[k], phaseMarginDegrees((*values)[k]), std::nullopt};
    // A lag of w times the delay uses up the margin: 53.41 degrees is 0.932 rad, and at 0.4457
    // rad/s that is about 2.09 s.
    if (margin.degrees > 0.0) margin.delay = margin.degrees / kDegrees / w[k];
    margins.phase.push_back(margin);
  }
  return {};
}

}  // namespace

Result<Margins> loopMargins(const StateSpace& loop) {
  if (loop.inputs() != 1 || loop.outputs() != 1) return Failure{"the loop transfer is not 1x1"};
  Result<Analysis> analysis = analyse(loop, true);
  if (!analysis.ok()) return analysis.failure();
  const Channel& l = analysis->channels[0];
  if (l.zpk.gain == 0.0) return Failure{"the loop transfer is 0"};
  Margins margins;
  Status gains = addGainMargins(loop, l.zpk, l.dcGain, margins);
  if (!gains.ok()) return gains.failure();
  Status phases = addPhaseMargins(loop, l.zpk, margins);
  if (!phases.ok()) return phases.failure();
  for (size_t k = 0; k < margins.gain.size(); ++k) {
    // Distance from 0 dB counts in both directions, so -6 dB beats +12 dB. The strict comparison
    // keeps the earlier entry on a tie.
    if (!margins.smallestGain ||
        std::fabs(margins.gain[k].db) < std::fabs(margins.gain[*margins.smallestGain].db))
      margins.smallestGain = k;
  }
  for (size_t k = 0; k < margins.phase.size(); ++k) {
    if (!margins.smallestPhase || std::fabs(margins.phase[k].degrees) <
                                      std::fabs(margins.phase[*margins.smallestPhase].degrees))
      margins.smallestPhase = k;
  }
  return margins;
}
