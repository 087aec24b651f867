// The response of every output to a unit step on each input, from rest, at
// equally spaced times, with an estimate of every sample's error.
//
// The system is balanced first (SLICOT TB01ID: a diagonal similarity by
// powers of 2, exact), since the companion forms of a diagram's blocks hold
// coefficients of wildly different sizes. One sample's transition is then
// the exponential of the augmented matrix [[a h, b h], [0, 0]] = [[ad, bd],
// [0, I]] (SLICOT MB05OD, which balances it again): ad = exp(a h) and bd the
// integral of exp(a s) b over one sample, exact for an input that is
// constant between samples; then x(k+1) = ad x(k) + bd. No integration with
// a step size, no error that grows with the number of samples beyond the
// rounding of the recurrence.
//
// The error estimate: everything is computed a second time from a with
// each entry moved away from 0 by between 2^-46 and 2^-45 of itself (some 100
// rounding errors), and the largest difference of the two responses so far
// is taken as the error of each sample of the first, with the rounding of
// c x + d added. That is what an error in a's last digits, in the
// exponential or in the recurrence does to the sample: it grows with an
// oscillation's phase over a long span, with an unstable mode that rounding
// excites and the input does not, with an exponential that loses digits to
// its squarings. The moves all go one way so that they are also a change of
// the time scale, which no phase escapes; the largest difference so far,
// since the difference passes through 0 where the error need not.
#pragma once

#include <Eigen/Core>
#include <optional>

#include "support/result.h"
#include "system/state_space.h"

struct StepResponse {
  Eigen::VectorXd t;  // t(k) = k * T / (N - 1), k = 0 ... N - 1
  // Row k holds the time t(k); column j*p + i is output i's response to a
  // unit step on input j (p outputs): by input, then by output.
  Eigen::MatrixXd y;
  // The estimated error of each value of y, >= 0 (infinite where y is not
  // finite).
  Eigen::MatrixXd error;
};

// Every sample of a response is vouched for to this much of the largest
// value of its channel (output/input pair), or the response is refused.
constexpr double kStepAccuracy = 1e-6;

// The responses over 0 ... T at N points. `system`'s sizes fit together,
// its values are finite, T > 0 and N >= 2. Fails when one sample's
// transition cannot be computed (it overflows, say).
Result<StepResponse> stepResponse(const StateSpace& system, double T, int N);

// The first sample, in time, that is not finite or whose estimated error is
// more than kStepAccuracy of its channel's largest value.
struct StepFault {
  Eigen::Index sample = 0;
  Eigen::Index column = 0;
  bool finite = true;
  // The channel's largest estimated error from there on (while it is
  // finite), against its largest value.
  double relativeError = 0.0;
};
std::optional<StepFault> stepFault(const StepResponse& response);
