// The sparse counterpart of regularInverse, for systems too large to invert
// densely: a sparse LU factorisation, and the 1-norms that judge it, those of
// inverses computed exactly from the factors a few columns at a time.
#pragma once

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <memory>

using SparseMatrix = Eigen::SparseMatrix<double>;
using SparseLU = Eigen::SparseLU<SparseMatrix>;

// How many columns are solved at once: enough for the solver's blocked
// kernels, few enough that their memory stays small beside the result.
constexpr Eigen::Index kColumnsAtOnce = 64;

// The LU factorisation (partial pivoting) of the finite square matrix X, or
// null when a pivot is exactly zero: the columns met so far are then
// dependent, in floating point as they are exactly. Throws std::bad_alloc,
// as any allocation does, when the factorisation cannot have its memory.
std::unique_ptr<SparseLU> factorSparse(const SparseMatrix& X);

// The largest column sum of absolute values; infinity when an element is not
// finite.
double oneNorm(const SparseMatrix& X);
double oneNorm(const Eigen::Ref<const Eigen::MatrixXd>& X);

// The 1-norm of the leading count x count block of X^-1, X factored in `lu`:
// the columns of X^-1 solved for, never all held at once. count = X's size
// takes the whole inverse. Infinity when an element is not finite.
double inverseOneNorm(const SparseLU& lu, Eigen::Index count);
