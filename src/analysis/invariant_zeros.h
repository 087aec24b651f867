// The invariant zeros of a system (a, b, c, d): the finite s at which the
// system matrix [[a - sI, b], [c, d]] loses rank, from SLICOT AB08ND's
// reduced pencil and its generalised eigenvalues (LAPACK DGGEV). For a
// minimal system they are its transmission zeros; a state an input cannot
// reach or an output cannot see adds its eigenvalue, a zero on a pole.
#pragma once

#include <complex>
#include <vector>

#include "support/result.h"
#include "system/state_space.h"

struct InvariantZeros {
  std::vector<std::complex<double>> zeros;  // finite, complex ones in conjugate pairs
  int normalRank = 0;                       // of the transfer matrix
};

// `system`'s sizes fit together and its values are finite. Fails when the
// QZ iteration does not converge.
Result<InvariantZeros> invariantZeros(const StateSpace& system);
