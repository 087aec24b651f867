#include "statespace/inverse.h"

#include <Eigen/LU>

namespace {

// The largest column sum of absolute values.
double oneNorm(const Eigen::MatrixXd& m) { return m.cwiseAbs().colwise().sum().maxCoeff(); }

}  // namespace

double reciprocalCondition(const Eigen::MatrixXd& X, const Eigen::MatrixXd& Xinv) {
  return 1.0 / (oneNorm(X) * oneNorm(Xinv));
}

bool regularCondition(double rcond) { return 1.0 + rcond > 1.0; }

std::optional<Eigen::MatrixXd> regularInverse(const Eigen::MatrixXd& X) {
  if (X.size() == 0) return X;
  // Full pivoting stops at the first corner that is exactly zero, so an
  // exactly zero row or column is always seen, whatever its place.
  Eigen::FullPivLU<Eigen::MatrixXd> lu(X);
  if (lu.nonzeroPivots() < X.rows()) return std::nullopt;
  // The inverse solves with the pivots the rank counts; by default a tiny
  // pivot would be dropped and a wrong "inverse" come back, whose condition
  // looks fine. Every non-zero pivot must count.
  lu.setThreshold(0.0);
  const Eigen::MatrixXd inverse = lu.inverse();
  if (!regularCondition(reciprocalCondition(X, inverse))) return std::nullopt;
  return inverse;
}
