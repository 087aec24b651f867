// The chart of the textbook loop 1/(s (s + 1) (s + 2)), for the chart scripts' tests.
#pragma once

#include <Eigen/Core>
#include <cmath>
#include <complex>

#include "plot/loop_chart.h"

namespace zorvante_testing {

// L sampled at `w`, its phase on the track below 0 degrees, and its margins:
// gain margin 6 at sqrt(2) rad/s, phase margin 53.4 degrees at 0.446 rad/s.
// Its pole at 0 is left to the tests that draw it.
inline LoopChart textbookLoopChart(const Eigen::VectorXd& w) {
  LoopChart chart;
  chart.response.w = w;
  chart.response.magnitudeDb.resize(w.size(), 1);
  chart.response.phaseDeg.resize(w.size(), 1);
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    const std::complex<double> s(0, w(k)), l = 1.0 / (s * (s + 1.0) * (s + 2.0));
    chart.values.push_back(l);
    chart.response.magnitudeDb(k, 0) = 20 * std::log10(std::abs(l));
    chart.response.phaseDeg(k, 0) = std::arg(l) * 180 / std::acos(-1.0) - 360 * (l.imag() > 0);
  }
  chart.margins.gain = {{std::sqrt(2.0), 6.0, 20 * std::log10(6.0)}};
  chart.margins.phase = {{0.446, 53.4, 2.09}};
  chart.margins.smallestGain = 0;
  chart.margins.smallestPhase = 0;
  return chart;
}

}  // namespace zorvante_testing
