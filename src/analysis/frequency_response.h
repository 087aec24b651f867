// The frequency response of every output/input pair, G(jw) = c (jwI - a)^-1 b
// + d, as a Bode diagram: magnitude in dB and phase in degrees, the phase
// unwrapped along the frequencies. Computed by a complex LU of jwI - a per
// frequency, or for more than 100 states by SLICOT's TB05AD, which reduces a
// to Hessenberg form once and then solves one Hessenberg system per
// frequency.
#pragma once

#include <Eigen/Core>
#include <complex>
#include <vector>

#include "system/state_space.h"

struct FrequencyResponse {
  Eigen::VectorXd w;  // rad/s
  // Row k holds the frequency w(k); column j*p + i is the channel from input
  // j to output i (p outputs): by input, then by output. A frequency on a
  // pole on the imaginary axis gives +inf dB and a NaN phase, a channel that
  // is 0 there -inf dB and a NaN phase.
  Eigen::MatrixXd magnitudeDb;
  Eigen::MatrixXd phaseDeg;
};

// `system`'s sizes fit together and its values are finite; every w > 0.
FrequencyResponse frequencyResponse(const StateSpace& system, const Eigen::VectorXd& w);

// n >= 2 frequencies from low to high, equally spaced on a log axis; the
// ends are exact.
Eigen::VectorXd logSpaced(double low, double high, int n);

// Adds a multiple of 360 to each phase after the first so that it is within
// 180 degrees of the one before; NaNs stay and are stepped over.
void unwrapDegrees(Eigen::Ref<Eigen::VectorXd> phase);
