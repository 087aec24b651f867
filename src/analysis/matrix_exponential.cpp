#include "analysis/matrix_exponential.h"

#include <algorithm>
#include <vector>

#include "analysis/slicot.h"

extern "C" {

// SLICOT MB05OD: A <- exp(A * DELTA) from a diagonal Padé approximant of order
// NDIAG (9 unless better known) with scaling and squaring; BALANC 'S' scales
// A first (MB04MD), 'N' does not. MDIG: the digits of the 1-norm of the
// result that are right at least, by Ward's bound; IDIG: the same at 95 %
// confidence. LDWORK
// >= N*(2N + NDIAG + 1) + NDIAG for N > 1. IWARN 1 or 2 when MDIG is 0. INFO
// 1 when |A * DELTA| is too large, 2 when the approximant's denominator is
// singular, 3 when the result would overflow.
void mb05od_(const char* balanc, const FortranInt* n, const FortranInt* ndiag, const double* delta,
             double* a, const FortranInt* lda, FortranInt* mdig, FortranInt* idig,
             FortranInt* iwork, double* dwork, const FortranInt* ldwork, FortranInt* iwarn,
             FortranInt* info, FortranLength balanc_len);

}  // extern "C"

namespace {

// The order of the Padé approximant MB05OD's documentation advises.
constexpr FortranInt kPadeOrder = 9;

}  // namespace

Eigen::Matrix<bool, Eigen::Dynamic, Eigen::Dynamic> reached(const Eigen::MatrixXd& m) {
  const Eigen::Index n = m.rows();
  std::vector<std::vector<Eigen::Index>> next(n);
  for (Eigen::Index j = 0; j < n; ++j) {
    for (Eigen::Index i = 0; i < n; ++i) {
      if (i != j && m(i, j) != 0.0) next[j].push_back(i);
    }
  }
  Eigen::Matrix<bool, Eigen::Dynamic, Eigen::Dynamic> seen =
      Eigen::Matrix<bool, Eigen::Dynamic, Eigen::Dynamic>::Constant(n, n, false);
  std::vector<Eigen::Index> stack;
  for (Eigen::Index j = 0; j < n; ++j) {
    seen(j, j) = true;
    stack.assign(1, j);
    while (!stack.empty()) {
      const Eigen::Index from = stack.back();
      stack.pop_back();
      for (Eigen::Index to : next[from]) {
        if (!seen(to, j)) {
          seen(to, j) = true;
          stack.push_back(to);
        }
      }
    }
  }
  return seen;
}

Result<Eigen::MatrixXd> exponential(const Eigen::MatrixXd& m, double delta) {
  const FortranInt n = static_cast<FortranInt>(m.rows());
  Eigen::MatrixXd result = m;
  if (n == 0) return result;
  // MB05OD scales by delta itself, and would take an overflow there for a norm.
  if (!(m * delta).allFinite()) return Failure{"the matrix exponential's argument is too large"};
  const FortranInt lda = n, ndiag = kPadeOrder;
  const FortranInt ldwork = std::max<FortranInt>(1, n * (2 * n + ndiag + 1) + ndiag);
  std::vector<double> dwork(ldwork);
  std::vector<FortranInt> iwork(n);
  FortranInt mdig = 0, idig = 0, iwarn = 0, info = 0;
  mb05od_("S", &n, &ndiag, &delta, result.data(), &lda, &mdig, &idig, iwork.data(), dwork.data(),
          &ldwork, &iwarn, &info, 1);
  if (info == 1) return Failure{"the matrix exponential's argument is too large"};
  if (info == 3) return Failure{"the matrix exponential overflows"};
  if (info != 0) return Failure{"SLICOT MB05OD found no matrix exponential"};
  if (!result.allFinite()) return Failure{"the matrix exponential overflows"};
  return Eigen::MatrixXd(reached(m).select(result, 0.0));
}
