// The frequency response of every output/input pair, G(jw) = c (jwI - a)^-1 b
// + d, as a Bode diagram: magnitude in dB and phase in degrees, the phase
// unwrapped along the frequencies. Computed on the balanced system
// (balance.h) by a complex LU of jwI - a per frequency, or past 100 states by
// SLICOT's TB05AD, which reduces a to Hessenberg form once and then solves
// one Hessenberg system per frequency; vouched for by a second, independent
// evaluation, the product of the channel's zero-pole-gain factors.
#pragma once

#include <Eigen/Core>
#include <complex>
#include <string>
#include <vector>

#include "support/result.h"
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

// How closely the two evaluations of a vouched sample agree, relative to its
// value: 1e-4, about 0.001 dB and 0.006 degrees. A sample is promised to
// 0.01 dB and 0.05 degrees.
constexpr double kVouchedAgreement = 1e-4;

// The response at every w > 0, each sample vouched for: the solve on the
// balanced system and the zero-pole-gain form (minimalZpk) agree within
// kVouchedAgreement, or the channel
// is exactly 0 at every s (an output an input never reaches: -inf dB, a NaN
// phase). Fails, naming the first frequency and channel, where a sample is
// not finite (a pole on the imaginary axis) or the two disagree (a value lost
// in rounding, as right beside a zero on the axis). `channels` names the
// columns in their order ("Y/R"); without it they are y1/u1, y2/u1, ...
// `system`'s sizes fit together and its values are finite.
Result<FrequencyResponse> vouchedFrequencyResponse(const StateSpace& system,
                                                   const Eigen::VectorXd& w,
                                                   const std::vector<std::string>& channels = {});

// The same samples unchecked, each as the solve on the balanced system gives it.
FrequencyResponse frequencyResponse(const StateSpace& system, const Eigen::VectorXd& w);

// n >= 2 frequencies from low to high, equally spaced on a log axis; the
// ends are exact.
Eigen::VectorXd logSpaced(double low, double high, int n);

// Adds a multiple of 360 to each phase after the first so that it is within
// 180 degrees of the one before; NaNs stay and are stepped over.
void unwrapDegrees(Eigen::Ref<Eigen::VectorXd> phase);
