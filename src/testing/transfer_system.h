// Single-channel systems written in the tests as transfer functions.
#pragma once

#include <Eigen/Core>
#include <vector>

#include "system/state_space.h"

namespace zorvante_testing {

// Polynomials here hold their coefficients in ascending powers: {c0, c1, ...}.

// k num(s) / den(s) in controllable canonical form; num no longer than den.
inline StateSpace transferSystem(double k, std::vector<double> num,
                                 const std::vector<double>& den) {
  const int n = static_cast<int>(den.size()) - 1;
  const double lead = den.back();
  num.resize(den.size(), 0.0);
  StateSpace s{Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, 1),
               Eigen::MatrixXd::Zero(1, n), Eigen::MatrixXd::Zero(1, 1)};
  const double d = k * num[n] / lead;
  for (int i = 0; i < n; ++i) {
    if (i + 1 < n) s.a(i, i + 1) = 1.0;
    s.a(n - 1, i) = -den[i] / lead;
    s.c(0, i) = k * num[i] / lead - d * den[i] / lead;
  }
  if (n > 0) s.b(n - 1, 0) = 1.0;
  s.d(0, 0) = d;
  return s;
}

// The product p(s) q(s).
inline std::vector<double> polynomialProduct(const std::vector<double>& p,
                                             const std::vector<double>& q) {
  std::vector<double> r(p.size() + q.size() - 1, 0.0);
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
  return r;
}

}  // namespace zorvante_testing
