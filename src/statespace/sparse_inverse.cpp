/*
 * Factors a sparse matrix with Eigen and measures the 1-norms of it and of its inverse, from which
 * callers judge whether it is regular. A factorisation comes first: inverseOneNorm solves with the
 * factors that factorSparse returns, and passes each group of solved columns to the dense oneNorm.
 */
#include "statespace/sparse_inverse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Eigen's sparse LU hands a failed allocation back as a status with a
// message; only a zero pivot has this one.
bool zeroPivot(const SparseLU& lu) {
  // Only the start of the message is compared, so whatever follows it does not matter.
  return lu.lastErrorMessage().rfind("THE MATRIX IS STRUCTURALLY SINGULAR", 0) == 0;
}

}  // namespace

std::unique_ptr<SparseLU> factorSparse(const SparseMatrix& X) {
  auto lu = std::make_unique<SparseLU>();
  lu->compute(X);
  // Message and status are both tested, so a failure reported through either one alone is never
  // handed back as usable factors.
  if (lu->lastErrorMessage().empty() && lu->info() == Eigen::Success) return lu;
  if (zeroPivot(*lu)) return nullptr;
  throw std::bad_alloc();
}

double oneNorm(const SparseMatrix& X) {
  double norm = 0.0;
  for (Eigen::Index j = 0; j < X.outerSize(); ++j) {
    double sum = 0.0;
    for (SparseMatrix::InnerIterator it(X, j); it; ++it) sum += std::fabs(it.value());
    // Tested before std::max, which would drop a NaN sum: norm < NaN is false, so the old norm
    // would stand.
    if (!std::isfinite(sum)) return kInfinity;
    norm = std::max(norm, sum);
  }
  return norm;
}

double oneNorm(const Eigen::Ref<const Eigen::MatrixXd>& X) {
  double norm = 0.0;
  for (Eigen::Index j = 0; j < X.cols(); ++j) {
    const double sum = X.col(j).cwiseAbs().sum();
    if (!std::isfinite(sum)) return kInfinity;
    norm = std::max(norm, sum);
  }
  return norm;
}

double inverseOneNorm(const SparseLU& lu, Eigen::Index count) {
  double norm = 0.0;
  Eigen::MatrixXd unit;
  for (Eigen::Index first = 0; first < count; first += kColumnsAtOnce) {
    const Eigen::Index width = std::min(kColumnsAtOnce, count - first);
    // The last group may be narrower: count = 67 gives groups of 64 and 3. Each is solved at full
    // height, and only its top count rows are measured.
    unit.setZero(lu.rows(), width);
    for (Eigen::Index k = 0; k < width; ++k) unit(first + k, k) = 1.0;
    const Eigen::MatrixXd columns = lu.solve(unit);
    norm = std::max(norm, oneNorm(columns.topRows(count)));
    if (std::isinf(norm)) return norm;
  }
  return norm;
}
