// A linear system x' = a·x + b·u, y = c·x + d·u as the MAT-files hold it:
// n states, m inputs, p outputs.
#pragma once

#include <Eigen/Core>

#include "support/result.h"

struct StateSpace {
  Eigen::MatrixXd a;  // n x n
  Eigen::MatrixXd b;  // n x m
  Eigen::MatrixXd c;  // p x n
  Eigen::MatrixXd d;  // p x m

  int states() const { return static_cast<int>(a.rows()); }
  int inputs() const { return static_cast<int>(d.cols()); }
  int outputs() const { return static_cast<int>(d.rows()); }
};

// Fails when the four sizes do not fit together, saying which one does not,
// for example "b is 2x1, but a is 3x3".
Status checkSizes(const StateSpace& system);
