// The eigenvalues of a state matrix, from LAPACK, and what they say about the
// system's stability.
#pragma once

#include <Eigen/Core>
#include <complex>
#include <optional>
#include <vector>

// The eigenvalues of the square matrix `a`, complex pairs next to each other,
// the one with the positive imaginary part first; nothing when LAPACK's QR
// algorithm fails or `a` holds a value that is not finite.
std::optional<std::vector<std::complex<double>>> eigenvalues(const Eigen::MatrixXd& a);

enum class Stability {
  kStable,    // every eigenvalue in the open left half-plane
  kMarginal,  // none to the right, those on the imaginary axis each with a full set of eigenvectors
  kUnstable,  // one to the right, or one on the axis short of eigenvectors (a Jordan block)
};

// The stability of x' = a x, given its eigenvalues. An eigenvalue counts as
// on the imaginary axis when its real part is exactly 0 (round them first);
// eigenvalues on the axis closer than `clusterTolerance` count as one, and the
// rank of a - λI is decided with `rankTolerance` (relative to its largest
// singular value).
Stability classify(const Eigen::MatrixXd& a, const std::vector<std::complex<double>>& eigenvalues,
                   double clusterTolerance, double rankTolerance);

// "stable", "marginal" or "unstable".
const char* stabilityName(Stability stability);
