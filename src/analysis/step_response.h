// The response of every output to a unit step on each input, from rest,
// exact at equally spaced times: a zero-order-hold discretisation of (a, b),
// which is exact for an input that is constant between samples, then the
// recurrence x(k+1) = ad x(k) + bd. No integration with a step size.
#pragma once

#include <Eigen/Core>

#include "system/state_space.h"

struct StepResponse {
  Eigen::VectorXd t;  // t(k) = k * T / (N - 1), k = 0 ... N - 1
  // Row k holds the time t(k); column j*p + i is output i's response to a
  // unit step on input j (p outputs): by input, then by output.
  Eigen::MatrixXd y;
};

// The responses over 0 ... T at N points. `system`'s sizes fit together,
// its values are finite, T > 0 and N >= 2.
StepResponse stepResponse(const StateSpace& system, double T, int N);
