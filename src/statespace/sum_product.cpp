#include "statespace/sum_product.h"

#include <vector>

#include "statespace/large_matrix.h"

namespace {

// The row of the one non-zero element of each column of R, or -1 for a
// column of zeros; false when a column holds more than one.
bool singleEntryRows(const Eigen::MatrixXd& R, std::vector<Eigen::Index>& rowOf) {
  rowOf.assign(R.cols(), -1);
  for (Eigen::Index j = 0; j < R.cols(); ++j) {
    for (Eigen::Index k = 0; k < R.rows(); ++k) {
      if (R(k, j) == 0.0) continue;
      if (rowOf[j] >= 0) return false;
      rowOf[j] = k;
    }
  }
  return true;
}

// Eigen's blocked product, the one used from this size on: it sums each
// element's terms into an accumulator that starts at +0, then adds that to
// the element of A. Smaller products are summed coefficient by coefficient
// from the first term, which can keep a -0.
bool blockedProduct(const Eigen::MatrixXd& A, const Eigen::MatrixXd& R) {
  return R.rows() > 0 && A.rows() > 1 && A.cols() > 1 &&
         R.rows() + A.rows() + A.cols() >= EIGEN_GEMM_TO_COEFFBASED_THRESHOLD;
}

}  // namespace

bool sumWithProduct(const Eigen::MatrixXd& A, const Eigen::MatrixXd& L, const Eigen::MatrixXd& R,
                    Eigen::MatrixXd& sum) {
  std::vector<Eigen::Index> rowOf;
  if (!blockedProduct(A, R) || !L.allFinite() || !R.allFinite() || !singleEntryRows(R, rowOf)) {
    sum = A;
    sum.noalias() += L * R;
    return false;
  }
  // The other terms of an element are finite times zero, zeros that leave
  // the accumulator as it is: it ends as +0 + L(i,k)*R(k,j), and as +0 in a
  // column of zeros.
  resizeBacked(sum, A.rows(), A.cols());
  for (Eigen::Index j = 0; j < A.cols(); ++j) {
    const Eigen::Index k = rowOf[j];
    if (k < 0) {
      sum.col(j) = A.col(j).array() + 0.0;
    } else {
      sum.col(j) = A.col(j).array() + (0.0 + L.col(k).array() * R(k, j));
    }
  }
  return true;
}
