#include "analysis/balance.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/slicot.h"

namespace {

// How far TB01ID may shrink a row or column that is almost 0 in one step, as
// TB04CD asks of it.
constexpr double kMaxReduction = 100.0;

// The scale TB01ID chooses with JOB `job` for a, b and c (b and c ignored for
// 'N'), each factor rounded to a power of 2.
Result<Eigen::VectorXd> scaleOf(const char* job, const StateSpace& s) {
  const FortranInt n = s.states(), m = static_cast<FortranInt>(s.b.cols()),
                   p = static_cast<FortranInt>(s.c.rows());
  Eigen::VectorXd scale = Eigen::VectorXd::Ones(n);
  if (n == 0) return scale;
  // TB01ID works in place; Fortran wants arrays even for an empty b or c.
  Eigen::MatrixXd a = s.a;
  Eigen::MatrixXd b = m > 0 ? s.b : Eigen::MatrixXd::Zero(n, 1);
  Eigen::MatrixXd c = p > 0 ? s.c : Eigen::MatrixXd::Zero(1, n);
  const FortranInt ldc = std::max<FortranInt>(p, 1);
  double maxred = kMaxReduction;
  FortranInt info = 0;
  tb01id_(job, &n, &m, &p, &maxred, a.data(), &n, b.data(), &n, c.data(), &ldc, scale.data(), &info,
          1);
  if (info != 0) return Failure{"SLICOT TB01ID failed (INFO = " + std::to_string(info) + ")"};
  for (Eigen::Index k = 0; k < n; ++k) {
    scale(k) = std::ldexp(1.0, static_cast<int>(std::lround(std::log2(scale(k)))));
  }
  return scale;
}

// inv(S) a S, inv(S) b, c S: products with powers of 2, exact.
StateSpace transformed(const StateSpace& s, const Eigen::VectorXd& scale) {
  StateSpace t = s;
  const Eigen::VectorXd inverse = scale.cwiseInverse();
  t.a = inverse.asDiagonal() * s.a * scale.asDiagonal();
  t.b = inverse.asDiagonal() * s.b;
  t.c = s.c * scale.asDiagonal();
  return t;
}

}  // namespace

Result<BalancedSystem> balanced(const StateSpace& system) {
  Result<Eigen::VectorXd> scale = scaleOf("A", system);
  if (!scale.ok()) return scale.failure();
  return BalancedSystem{transformed(system, *scale), *scale};
}

Result<Eigen::MatrixXd> balancedMatrix(const Eigen::MatrixXd& a) {
  const StateSpace s{a, Eigen::MatrixXd(a.rows(), 0), Eigen::MatrixXd(0, a.rows()),
                     Eigen::MatrixXd(0, 0)};
  Result<Eigen::VectorXd> scale = scaleOf("N", s);
  if (!scale.ok()) return scale.failure();
  return transformed(s, *scale).a;
}
