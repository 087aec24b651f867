/*
 * Runs two SLICOT routines on copies of a system's matrices, since the routines overwrite what
 * they are given, and turns a nonzero info into a Failure. One function hands back the transformed
 * a with its transformation, the other keeps only the order and drops the reduced matrices. Both
 * return early when there are no states, so the leading dimensions passed on are at least 1.
 */
#include "analysis/staircase.h"

#include <algorithm>
#include <vector>

#include "analysis/slicot.h"

Result<Staircase> controllabilityStaircase(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b,
                                           double tolerance) {
  const FortranInt n = static_cast<FortranInt>(a.rows()), m = static_cast<FortranInt>(b.cols());
  Staircase s{0, a, Eigen::MatrixXd::Identity(n, n)};
  if (n == 0) return s;
  // Negated so that a NaN tolerance, for which < is false, is refused as well.
  if (!(tolerance < 1.0)) return Failure{"a staircase tolerance of 1 or more"};
  const FortranInt ld = n;
  // Fortran wants storage for an empty B too.
  Eigen::MatrixXd bb = Eigen::MatrixXd::Zero(n, std::max<FortranInt>(m, 1));
  bb.leftCols(m) = b;
  std::vector<FortranInt> nblk(n), iwork(std::max<FortranInt>(m, 1));
  std::vector<double> tau(n);
  const FortranInt ldwork = std::max<FortranInt>({1, n, 3 * m});
  std::vector<double> dwork(ldwork);
  FortranInt ncont = 0, indcon = 0, info = 0;
  ab01nd_("I", &n, &m, s.a.data(), &ld, bb.data(), &ld, &ncont, &indcon, nblk.data(), s.z.data(),
          &ld, tau.data(), &tolerance, iwork.data(), dwork.data(), &ldwork, &info, 1);
  if (info != 0)
    return Failure{"the controllability staircase failed (AB01ND " + std::to_string(info) + ")"};
  s.controllable = ncont;
  return s;
}

Result<int> minimalOrder(const StateSpace& system) {
  const FortranInt n = system.states(), m = system.inputs(), p = system.outputs();
  if (n == 0) return 0;
  // TB01PD uses b and c as workspace up to the larger of m and p, so both are padded: 3 inputs and
  // 1 output give mp = 3 and two zero rows below c.
  const FortranInt mp = std::max<FortranInt>({1, m, p});
  Eigen::MatrixXd a = system.a;
  Eigen::MatrixXd b = Eigen::MatrixXd::Zero(n, mp);
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(mp, n);
  b.leftCols(m) = system.b;
  c.topRows(p) = system.c;
  std::vector<FortranInt> iwork(n + mp);
  const FortranInt ldwork = std::max<FortranInt>({1, n + std::max({n, 3 * m, 3 * p})});
  std::vector<double> dwork(ldwork);
  FortranInt nr = 0, info = 0;
  const double tolerance = 0.0;
  tb01pd_("M", "N", &n, &m, &p, a.data(), &n, b.data(), &n, c.data(), &mp, &nr, &tolerance,
          iwork.data(), dwork.data(), &ldwork, &info, 1, 1);
  if (info != 0)
    return Failure{"the minimal realisation failed (TB01PD " + std::to_string(info) + ")"};
  return nr;
}
