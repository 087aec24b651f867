#include "tools/zpk.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/slicot.h"

std::complex<double> Zpk::at(std::complex<double> s) const {
  std::complex<double> value = gain;
  for (const auto& z : zeros) value *= s - z;
  for (const auto& p : poles) value /= s - p;
  return value;
}

double dcGain(const Zpk& channel) {
  for (const auto& p : channel.poles) {
    if (p == 0.0) return std::numeric_limits<double>::infinity();
  }
  return channel.at(0.0).real();
}

ZpkMatrix minimalZpk(const StateSpace& system) {
  ZpkMatrix result;
  const FortranInt n = system.states(), m = system.inputs(), p = system.outputs();
  result.outputs = p;
  result.inputs = m;
  if (m == 0 || p == 0) return result;

  // SLICOT overwrites b, and balancing overwrites a and c.
  Eigen::MatrixXd a = system.a, b = system.b, c = system.c, d = system.d;
  const FortranInt npz = std::max<FortranInt>(n, 1);
  const FortranInt lda = std::max<FortranInt>(n, 1), ldb = lda, ldp = std::max<FortranInt>(p, 1);
  if (n == 0) {
    a.resize(1, 1);
    b.resize(1, m);
    c.resize(p, 1);
  }
  const size_t roots = static_cast<size_t>(p) * m * npz;
  std::vector<double> zr(roots), zi(roots), pr(roots), pi(roots), gains(static_cast<size_t>(p) * m);
  std::vector<FortranInt> nz(static_cast<size_t>(p) * m), np(nz.size()), iwork(npz);
  const FortranInt ldwork =
      2 * std::max<FortranInt>(1, n * (n + p) + std::max(n + std::max(n, p), n * (2 * n + 3)));
  std::vector<double> dwork(ldwork);
  const double tol = 0.0;  // SLICOT's own default
  FortranInt info = 0;
  // Balanced first: block diagrams give states of very different scales (a
  // denominator 0.001 s^2 + s + 1000), and unbalanced the zeros and gain of
  // such systems lose most of their digits.
  tb04cd_("D", "S", &n, &m, &p, &npz, a.data(), &lda, b.data(), &ldb, c.data(), &ldp, d.data(),
          &ldp, nz.data(), &ldp, np.data(), &ldp, zr.data(), zi.data(), pr.data(), pi.data(),
          gains.data(), &ldp, &tol, iwork.data(), dwork.data(), &ldwork, &info, 1, 1);
  if (info != 0) {
    result.error = "SLICOT TB04CD failed (INFO = " + std::to_string(info) + ")";
    return result;
  }

  for (FortranInt j = 0; j < m; ++j) {
    for (FortranInt i = 0; i < p; ++i) {
      const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * p;
      const size_t first = k * npz;
      Zpk channel;
      // A channel without poles is just d(i, j); TB04CD leaves its gain unset
      // when all the states cancel.
      channel.gain = np[k] == 0 ? system.d(i, j) : gains[k];
      for (FortranInt r = 0; r < nz[k]; ++r)
        channel.zeros.emplace_back(zr[first + r], zi[first + r]);
      for (FortranInt r = 0; r < np[k]; ++r)
        channel.poles.emplace_back(pr[first + r], pi[first + r]);
      result.channels.push_back(channel);
    }
  }
  return result;
}
