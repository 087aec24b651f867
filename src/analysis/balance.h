// A system under the diagonal similarity that balances it: the companion
// forms of a diagram's blocks hold coefficients of very different sizes (1e18
// beside 1 for three stages of 1000 rad/s), and eigenvalues, zeros and
// responses computed from them lose digits to that spread. SLICOT TB01ID
// chooses the scale of each state; rounded to a power of 2, the similarity
// itself is exact.
#pragma once

#include <Eigen/Core>

#include "support/result.h"
#include "system/state_space.h"

struct BalancedSystem {
  // a = inv(S) a0 S, b = inv(S) b0, c = c0 S, d = d0, with S = diag(scale):
  // the state x of the balanced system is inv(S) x0.
  StateSpace system;
  Eigen::VectorXd scale;
};

// `system`, whose sizes fit together and whose values are finite, balanced
// together with its inputs and outputs, [[a, b], [c, 0]] as one matrix. Fails
// only when SLICOT reports an argument wrong.
Result<BalancedSystem> balanced(const StateSpace& system);

// The square matrix `a` balanced alone: inv(S) a S.
Result<Eigen::MatrixXd> balancedMatrix(const Eigen::MatrixXd& a);
