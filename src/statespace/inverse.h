// The inverse of a small square matrix, refused when the matrix is singular
// to working precision.
#pragma once

#include <Eigen/Core>
#include <optional>

// The inverse of the finite square matrix X, or nothing when X is singular:
// its fully pivoted LU factorisation meets a pivot of exactly zero, or
// 1 + rcond == 1 for rcond = 1 / (|X|_1 * |X^-1|_1), the 1-norms taken of X
// and of its actual inverse. An empty X has the empty inverse.
std::optional<Eigen::MatrixXd> regularInverse(const Eigen::MatrixXd& X);

// 1 / (|X|_1 * |X^-1|_1) for an invertible X with its inverse Xinv.
double reciprocalCondition(const Eigen::MatrixXd& X, const Eigen::MatrixXd& Xinv);

// Whether a reciprocal condition keeps a matrix regular: 1 + rcond > 1. A
// NaN, from an inverse out of range, does not.
bool regularCondition(double rcond);
