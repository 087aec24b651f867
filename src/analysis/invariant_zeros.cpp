/*
 * Computes the finite zeros and the normal rank of a state-space system in two stages. The system
 * is first copied into padded Fortran storage, from which AB08ND extracts a square pencil of order
 * nu together with the rank. The roots of that pencil then come from the QZ iteration in DGGEV. A
 * failure in either stage is returned as a message, and no partial result gets out.
 */
#include "analysis/invariant_zeros.h"

#include <algorithm>

#include "analysis/slicot.h"

namespace {

// The finite generalised eigenvalues of the order-`nu` pencil at the top
// left of af and bf.
Result<std::vector<std::complex<double>>> pencilRoots(Eigen::MatrixXd af, Eigen::MatrixXd bf,
                                                      FortranInt nu) {
  std::vector<std::complex<double>> roots;
  // A system without finite zeros ends here with an empty list and success, so DGGEV is not called
  // with empty arrays.
  if (nu == 0) return roots;
  const FortranInt ldaf = static_cast<FortranInt>(af.rows());
  const FortranInt ldbf = static_cast<FortranInt>(bf.rows());
  std::vector<double> alphar(nu), alphai(nu), beta(nu);
  // DGGEV needs at least 8 * nu doubles of workspace; for nu = 2 this gives 32 against 16.
  const FortranInt lwork = std::max<FortranInt>(1, 8 * nu + 16), one = 1;
  std::vector<double> work(lwork);
  double unused = 0.0;
  FortranInt info = 0;
  // With "N" twice no eigenvectors are formed, so one dummy double serves for both. DGGEV
  // overwrites both matrices, which here are the by-value copies.
  dggev_("N", "N", &nu, af.data(), &ldaf, bf.data(), &ldbf, alphar.data(), alphai.data(),
         beta.data(), &unused, &one, &unused, &one, work.data(), &lwork, &info, 1, 1);
  if (info != 0) return Failure{"the QZ iteration for the zeros did not converge"};
  for (FortranInt k = 0; k < nu; ++k) {
    // AB08ND's pencil has only finite zeros; a beta of 0 would be rounding.
    if (beta[k] == 0) continue;
    roots.emplace_back(alphar[k] / beta[k], alphai[k] / beta[k]);
  }
  return roots;
}

}  // namespace

Result<InvariantZeros> invariantZeros(const StateSpace& system) {
  const FortranInt n = system.states(), m = system.inputs(), p = system.outputs();
  const FortranInt ld = std::max<FortranInt>(1, n), ldc = std::max<FortranInt>(1, p);
  // Fortran wants leading dimensions of at least 1, and so storage, even when empty.
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(ld, ld), b = Eigen::MatrixXd::Zero(ld, std::max(m, 1));
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(ldc, ld),
                  d = Eigen::MatrixXd::Zero(ldc, std::max(m, 1));
  a.topLeftCorner(n, n) = system.a;
  b.topLeftCorner(n, m) = system.b;
  c.topLeftCorner(p, n) = system.c;
  d.topLeftCorner(p, m) = system.d;
  // The pencil arrays need room for the whole system matrix, not just the final nu by nu block: n
  // = 1, m = 2, p = 1 gives af 3 by 2 and bf 2 by 3.
  const FortranInt ldaf = std::max<FortranInt>(1, n + m), ldbf = std::max<FortranInt>(1, n + p);
  Eigen::MatrixXd af = Eigen::MatrixXd::Zero(ldaf, std::max<FortranInt>(1, n + std::min(p, m)));
  Eigen::MatrixXd bf = Eigen::MatrixXd::Zero(ldbf, std::max<FortranInt>(1, n + m));
  std::vector<FortranInt> infz(std::max<FortranInt>(1, n)), kronr(std::max(n, m) + 1),
      kronl(std::max(n, p) + 1), iwork(std::max<FortranInt>(1, std::max(m, p)));
  // More than AB08ND's least, which depends on the sizes in several ways.
  const FortranInt s = n + m + p + 1;
  const FortranInt ldwork = 4 * s * s + 16 * s;
  std::vector<double> dwork(ldwork);
  FortranInt nu = 0, rank = 0, dinfz = 0, nkror = 0, nkrol = 0, info = 0;
  // A tolerance of 0 leaves the rank decisions to AB08ND's own default.
  const double tol = 0.0;
  ab08nd_("S", &n, &m, &p, a.data(), &ld, b.data(), &ld, c.data(), &ldc, d.data(), &ldc, &nu, &rank,
          &dinfz, &nkror, &nkrol, infz.data(), kronr.data(), kronl.data(), af.data(), &ldaf,
          bf.data(), &ldbf, &tol, iwork.data(), dwork.data(), &ldwork, &info, 1);
  if (info != 0) return Failure{"SLICOT AB08ND failed with INFO " + std::to_string(info)};
  Result<std::vector<std::complex<double>>> roots = pencilRoots(af, bf, nu);
  if (!roots.ok()) return roots.failure();
  return InvariantZeros{std::move(*roots), rank};
}
