#include "analysis/stability.h"

#include <Eigen/SVD>
#include <algorithm>
#include <cmath>

#include "analysis/slicot.h"

std::optional<std::vector<std::complex<double>>> eigenvalues(const Eigen::MatrixXd& a) {
  const FortranInt n = static_cast<FortranInt>(a.rows());
  std::vector<std::complex<double>> values;
  if (n == 0) return values;
  if (!a.allFinite()) return std::nullopt;
  Eigen::MatrixXd work = a;
  std::vector<double> wr(n), wi(n);
  const FortranInt lda = n, one = 1, query = -1;
  double best = 0.0, unused = 0.0;
  FortranInt info = 0;
  dgeev_("N", "N", &n, work.data(), &lda, wr.data(), wi.data(), &unused, &one, &unused, &one, &best,
         &query, &info, 1, 1);
  if (info != 0) return std::nullopt;
  const FortranInt lwork = std::max<FortranInt>(static_cast<FortranInt>(best), 3 * n);
  std::vector<double> scratch(lwork);
  dgeev_("N", "N", &n, work.data(), &lda, wr.data(), wi.data(), &unused, &one, &unused, &one,
         scratch.data(), &lwork, &info, 1, 1);
  if (info != 0) return std::nullopt;
  for (FortranInt k = 0; k < n; ++k) values.emplace_back(wr[k], wi[k]);
  return values;
}

namespace {

// The dimension of the null space of a - λI.
Eigen::Index nullity(const Eigen::MatrixXd& a, std::complex<double> lambda, double rankTolerance) {
  const Eigen::Index n = a.rows();
  Eigen::MatrixXcd shifted =
      a.cast<std::complex<double>>() - lambda * Eigen::MatrixXcd::Identity(n, n);
  Eigen::JacobiSVD<Eigen::MatrixXcd> svd(shifted);
  const auto& sigma = svd.singularValues();
  const double largest = sigma.size() ? sigma(0) : 0.0;
  Eigen::Index zero = 0;
  for (Eigen::Index k = 0; k < sigma.size(); ++k) {
    if (sigma(k) <= rankTolerance * largest) ++zero;
  }
  return zero;
}

}  // namespace

Stability classify(const Eigen::MatrixXd& a, const std::vector<std::complex<double>>& eigenvalues,
                   double clusterTolerance, double rankTolerance) {
  std::vector<std::complex<double>> axis;
  for (const auto& lambda : eigenvalues) {
    if (lambda.real() > 0.0) return Stability::kUnstable;
    if (lambda.real() == 0.0) axis.push_back(lambda);
  }
  if (axis.empty()) return Stability::kStable;
  // An eigenvalue on the axis of multiplicity m needs m eigenvectors, or x grows like t^(m-1).
  std::vector<bool> counted(axis.size(), false);
  for (size_t k = 0; k < axis.size(); ++k) {
    if (counted[k]) continue;
    Eigen::Index multiplicity = 0;
    for (size_t l = k; l < axis.size(); ++l) {
      if (!counted[l] && std::abs(axis[l] - axis[k]) <= clusterTolerance) {
        counted[l] = true;
        ++multiplicity;
      }
    }
    if (multiplicity > 1 && nullity(a, axis[k], rankTolerance) < multiplicity) {
      return Stability::kUnstable;
    }
  }
  return Stability::kMarginal;
}

const char* stabilityName(Stability stability) {
  switch (stability) {
    case Stability::kStable:
      return "stable";
    case Stability::kMarginal:
      return "marginal";
    case Stability::kUnstable:
      return "unstable";
  }
  return "unstable";
}
