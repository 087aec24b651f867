// The staircase forms of SLICOT: the part of a system its inputs can steer,
// and the order of a minimal realisation, each found by orthogonal
// similarities that reveal the ranks step by step, not by a rank test at
// each eigenvalue.
#pragma once

#include <Eigen/Core>

#include "support/result.h"
#include "system/state_space.h"

struct Staircase {
  int controllable = 0;  // the order of the controllable part
  Eigen::MatrixXd a;     // Z' a Z: the controllable part leading, then the rest
  Eigen::MatrixXd z;     // the orthogonal Z
};

// The controllability staircase of (a, b) (AB01ND). `tolerance`, relative
// to the size of [a, b] and below 1 (SLICOT stops the program on one of 1
// or more), bounds the reciprocal condition of the ranks it accepts; <= 0
// is the routine's own, n^2 eps. A larger one counts more directions as
// out of reach.
Result<Staircase> controllabilityStaircase(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b,
                                           double tolerance);

// The order of a minimal realisation of the system (TB01PD, no scaling,
// the routine's own tolerance).
Result<int> minimalOrder(const StateSpace& system);
