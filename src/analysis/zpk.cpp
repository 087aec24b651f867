#include "analysis/zpk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/slicot.h"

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

namespace {

// A safety factor on the rounding error of c_i b_j.
constexpr double kFeedthroughSafety = 100.0;
// The tolerance of TB04CD over its own default (below).
constexpr double kToleranceSafety = 1000.0;
// What TB04CD itself asks of its balancing.
constexpr double kBalancingReduction = 100.0;

// d with every element that rounding alone could have made set to 0: one far
// below |c_i| |b_j| n eps. SLICOT takes any d(i, j) other than 0 as a
// feedthrough, and a feedthrough of 1e-17 that a solve left behind where the
// diagram has none gives the channel as many zeros as poles, the extra ones
// at 1e7 and beyond, where they cannot be computed to any accuracy.
Eigen::MatrixXd negligibleAsZero(const StateSpace& system) {
  Eigen::MatrixXd d = system.d;
  const double rounding =
      kFeedthroughSafety * system.states() * std::numeric_limits<double>::epsilon();
  for (Eigen::Index i = 0; i < d.rows(); ++i) {
    for (Eigen::Index j = 0; j < d.cols(); ++j) {
      if (std::abs(d(i, j)) <= rounding * system.c.row(i).norm() * system.b.col(j).norm()) {
        d(i, j) = 0.0;
      }
    }
  }
  return d;
}

// The system as TB04CD's default tolerance needs it. That tolerance, n eps
// max(|a|, |b_j|), is absolute, while what it must tell from 0 (the leading
// elements of b in the observable form, for the relative degree) carries a
// rounding error of about n eps |a| |b_j|: so a is balanced first (states of
// very different scales are common in block diagrams: 0.001 s^2 + s + 1000),
// and then every column of b and row of c scaled to length 1. The channel
// (i, j) then has the gain of the scaled one times bScale(j) cScale(i).
struct Scaled {
  Eigen::MatrixXd a, b, c, d;
  Eigen::VectorXd bScale, cScale;
};

std::optional<Scaled> scaled(const StateSpace& system, const Eigen::MatrixXd& d) {
  Scaled s{system.a,
           system.b,
           system.c,
           d,
           Eigen::VectorXd::Ones(system.inputs()),
           Eigen::VectorXd::Ones(system.outputs())};
  const FortranInt n = system.states(), m = system.inputs(), p = system.outputs();
  if (n > 0) {
    double maxred = kBalancingReduction;
    std::vector<double> scale(n);
    FortranInt info = 0;
    tb01id_("A", &n, &m, &p, &maxred, s.a.data(), &n, s.b.data(), &n, s.c.data(), &p, scale.data(),
            &info, 1);
    if (info != 0) return std::nullopt;
  }
  for (FortranInt j = 0; j < m; ++j) {
    const double length = s.b.col(j).norm();
    if (length > 0.0) s.bScale(j) = length;
  }
  for (FortranInt i = 0; i < p; ++i) {
    const double length = s.c.row(i).norm();
    if (length > 0.0) s.cScale(i) = length;
  }
  s.b = s.b * s.bScale.cwiseInverse().asDiagonal();
  s.c = s.cScale.cwiseInverse().asDiagonal() * s.c;
  s.d = s.cScale.cwiseInverse().asDiagonal() * s.d * s.bScale.cwiseInverse().asDiagonal();
  return s;
}

}  // namespace

Result<ZpkMatrix> minimalZpk(const StateSpace& system) {
  ZpkMatrix result;
  const FortranInt n = system.states(), m = system.inputs(), p = system.outputs();
  result.outputs = p;
  result.inputs = m;
  if (m == 0 || p == 0) return result;

  const Eigen::MatrixXd d = negligibleAsZero(system);
  std::optional<Scaled> s = scaled(system, d);
  if (!s) return Failure{"SLICOT TB01ID failed"};
  // TB04CD overwrites b.
  const FortranInt npz = std::max<FortranInt>(n, 1);
  const FortranInt lda = std::max<FortranInt>(n, 1), ldb = lda, ldp = std::max<FortranInt>(p, 1);
  if (n == 0) {
    s->a.resize(1, 1);
    s->b.resize(1, m);
    s->c.resize(p, 1);
  }
  const size_t roots = static_cast<size_t>(p) * m * npz;
  std::vector<double> zr(roots), zi(roots), pr(roots), pi(roots), gains(static_cast<size_t>(p) * m);
  std::vector<FortranInt> nz(static_cast<size_t>(p) * m), np(nz.size()), iwork(npz);
  const FortranInt ldwork =
      2 * std::max<FortranInt>(1, n * (n + p) + std::max(n + std::max(n, p), n * (2 * n + 3)));
  std::vector<double> dwork(ldwork);
  // SLICOT's default, n eps max(|a|, 1) here, tells the rounding residue of a
  // zero Markov parameter from a real one too narrowly: generated diagrams
  // with their statements reordered got a spurious zero near 1e14 with it, and
  // with 10 times it; none of 2000 did with 100 times. 1000 leaves room.
  const double tol = kToleranceSafety * std::max<FortranInt>(n, 1) *
                     std::numeric_limits<double>::epsilon() * std::max(1.0, s->a.norm());
  FortranInt info = 0;
  tb04cd_("D", "N", &n, &m, &p, &npz, s->a.data(), &lda, s->b.data(), &ldb, s->c.data(), &ldp,
          s->d.data(), &ldp, nz.data(), &ldp, np.data(), &ldp, zr.data(), zi.data(), pr.data(),
          pi.data(), gains.data(), &ldp, &tol, iwork.data(), dwork.data(), &ldwork, &info, 1, 1);
  if (info != 0) return Failure{"SLICOT TB04CD failed (INFO = " + std::to_string(info) + ")"};

  for (FortranInt j = 0; j < m; ++j) {
    for (FortranInt i = 0; i < p; ++i) {
      const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * p;
      const size_t first = k * npz;
      Zpk channel;
      // A channel without poles is just d(i, j); TB04CD leaves its gain unset
      // when all the states cancel.
      channel.gain = np[k] == 0 ? d(i, j) : gains[k] * s->cScale(i) * s->bScale(j);
      for (FortranInt r = 0; r < nz[k]; ++r)
        channel.zeros.emplace_back(zr[first + r], zi[first + r]);
      for (FortranInt r = 0; r < np[k]; ++r)
        channel.poles.emplace_back(pr[first + r], pi[first + r]);
      result.channels.push_back(channel);
    }
  }
  return result;
}
