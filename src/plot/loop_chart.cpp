/*
 * Gathers the numbers behind the charts of a one-input, one-output loop. loopChart samples the
 * loop, rebuilds complex values from the decibels and degrees, and adds the axis poles and the
 * caller's margins. The other functions work independently of it: one stacks the closed-loop
 * responses into a single system, one interpolates a sampled phase, and one puts margins into
 * words.
 */
#include "plot/loop_chart.h"

#include <Eigen/LU>
#include <cmath>

#include "analysis/zpk.h"
#include "format/number_text.h"
#include "loop/closed_loop.h"

namespace {

const double kPi = std::acos(-1.0);

std::string gainText(const GainMargin& g) {
  return "gain margin " + numberText(g.gain, 3) + " (" + numberText(g.db, 3) + " dB) at " +
         numberText(g.w, 3) + " rad/s";
}

std::string phaseText(const PhaseMargin& p) {
  return "phase margin " + numberText(p.degrees, 3) + "° at " + numberText(p.w, 3) + " rad/s";
}

// `count` includes the margin already printed: 3 gives " (2 others)", 2 gives " (1 other)", and 0
// or 1 gives nothing.
std::string others(size_t count) {
  if (count <= 1) return "";
  return " (" + std::to_string(count - 1) + (count == 2 ? " other)" : " others)");
}

}  // namespace

Result<LoopChart> loopChart(const StateSpace& loop, const Margins& margins,
                            const PlotRequest& request) {
  Result<FrequencyResponse> response = loopNumbers(loop, request, {"L"});
  if (!response.ok()) return response.failure();
  LoopChart chart;
  chart.response = std::move(*response);
  // Refers to the chart's copy, because `response` has just been moved from.
  const FrequencyResponse& r = chart.response;
  for (Eigen::Index k = 0; k < r.w.size(); ++k) {
    // On a zero of the axis L is 0 exactly, its phase unknown.
    const double size = std::pow(10.0, r.magnitudeDb(k, 0) / 20);
    // 20 dB at 180 degrees becomes -10. A size of 0 bypasses std::polar, where a NaN phase would
    // make the value NaN.
    chart.values.push_back(size == 0.0 ? 0.0 : std::polar(size, r.phaseDeg(k, 0) * kPi / 180));
  }
  Result<ZpkMatrix> zpk = minimalZpk(loop);
  if (!zpk.ok()) return Failure{"no zero-pole-gain form of the loop: " + zpk.error()};
  chart.poles = axisPoles(zpk->channel(0, 0));
  chart.margins = margins;
  return chart;
}

Result<StateSpace> sensitivities(const StateSpace& loop) {
  Result<ClosedLoopSystems> closed = closedLoopSystems(loop);
  if (!closed.ok()) return closed.failure();
  // S and T share their states; only their outputs differ.
  StateSpace st = closed->s;
  // resize does not keep the old entries, so both rows are filled from `closed`, not from `st`.
  st.c.resize(2, loop.states());
  st.c << closed->s.c, closed->t.c;
  st.d.resize(2, 1);
  st.d << closed->s.d, closed->t.d;
  return st;
}

double phaseAt(const FrequencyResponse& response, double w) {
  const Eigen::VectorXd& x = response.w;
  // Needs positive frequencies in ascending order.
  for (Eigen::Index k = 1; k < x.size(); ++k) {
    if (w < x(k - 1) || w > x(k)) continue;
    // For w = 10 between samples at 1 and 100 the part is 0.5, so phases of -90 and -180 give
    // -135.
    const double part = std::log(w / x(k - 1)) / std::log(x(k) / x(k - 1));
    return response.phaseDeg(k - 1, 0) +
           part * (response.phaseDeg(k, 0) - response.phaseDeg(k - 1, 0));
  }
  return NAN;
}

std::string marginsText(const Margins& margins) {
  // The smallest margin is an optional index, so index 0 still counts as present.
  const std::string gain = margins.smallestGain ? gainText(margins.gain[*margins.smallestGain]) +
                                                      others(margins.gain.size())
                                                : "gain margin: none";
  const std::string phase =
      margins.smallestPhase
          ? phaseText(margins.phase[*margins.smallestPhase]) + others(margins.phase.size())
          : "phase margin: none";
  return gain + "; " + phase;
}
