// The eigenvalues of a state matrix from LAPACK, each with a bound on its
// rounding error.
#pragma once

#include <Eigen/Core>
#include <complex>
#include <optional>
#include <vector>

struct Eigenvalue {
  std::complex<double> value;
  // A bound on |value - the exact eigenvalue of a|.
  double error = 0.0;
};

// The eigenvalues of the square matrix `a`, computed from a balanced (permuted
// and scaled) copy by LAPACK's DGEEVX, complex pairs next to each other, the
// one with the positive imaginary part first. The error of each is 10 eps
// |a_bal|_1 / s, s its reciprocal condition number: the first-order bound
// of perturbation theory, which for a multiple eigenvalue has the size of
// the split rounding gives it. It is never more than |a_bal|_1 (10 n eps)^(1/n),
// how far rounding can move an eigenvalue of any n x n matrix of that norm,
// whatever its Jordan blocks. Eigenvalues whose bounds overlap form a
// cluster, bounded by its own size m instead: (2 |a_bal|_1)^(1 - 1/m) times
// the m-th root of 10 eps |a_bal|_1 / s, s the reciprocal condition number
// of the cluster's mean (DTRSEN), until the clusters stay as they are; a
// double pole at 0 of a system of order 9 is bounded by 3e-5, not 0.9.
// Nothing when the QR algorithm fails or `a` holds a value that is not
// finite.
std::optional<std::vector<Eigenvalue>> eigenvaluesWithErrors(const Eigen::MatrixXd& a);

// The values alone, in the same order.
std::optional<std::vector<std::complex<double>>> eigenvalues(const Eigen::MatrixXd& a);

// Each group of roots within their errors of one another (errors[k] beside
// roots[k]), reached step by step, replaced by its mean: rounding splits a
// multiple root into members that each are off by the m-th root of it (0.01
// of a triple pole at -700 + 714j) while their mean stays exact.
void mergeMultipleRoots(std::vector<std::complex<double>>& roots,
                        const std::vector<double>& errors);
