// The matrix exponential exp(m * delta) by SLICOT's MB05OD: a diagonal Padé
// approximant of degree 9 after scaling by a power of 2 and a translation by
// the mean eigenvalue, then squared back; the matrix is balanced (scaled)
// first. MB05OD's own estimate of its accuracy (Ward's) is not used: it is a
// bound that grows with every squaring even where the exponential decays,
// and says "no digit" of exp(a h) for a stable a and a long h that it gets
// right.
#pragma once

#include <Eigen/Core>

#include "support/result.h"

// exp(m * delta) of the square matrix `m`, whose values are finite. An entry
// (i, j) is exactly 0 where the graph of m has no path from j to i, as in
// the exponential's series, whatever the rounding of the approximant. Fails
// when m * delta is too large for MB05OD (its norm beyond 2^1023) or the
// exponential would overflow.
Result<Eigen::MatrixXd> exponential(const Eigen::MatrixXd& m, double delta);

// Whether the graph of `m` (an edge j -> i for every entry m(i, j) other than
// 0) has a path from j to i, one of length 0 included: reached(i, j).
Eigen::Matrix<bool, Eigen::Dynamic, Eigen::Dynamic> reached(const Eigen::MatrixXd& m);
