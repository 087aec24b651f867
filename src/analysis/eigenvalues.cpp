#include "analysis/eigenvalues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/slicot.h"

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// The backward error of the QR algorithm is a small multiple of eps |a|.
constexpr double kBackwardError = 10.0;

// DGEEVX's outputs: values, reciprocal condition numbers, and the 1-norm of
// the balanced matrix.
struct Computed {
  std::vector<double> wr, wi, rconde;
  double norm = 0.0;
};

bool dgeevx(const Eigen::MatrixXd& a, Computed& out) {
  const FortranInt n = static_cast<FortranInt>(a.rows());
  Eigen::MatrixXd work = a, vl(n, n), vr(n, n);
  out.wr.assign(n, 0.0);
  out.wi.assign(n, 0.0);
  out.rconde.assign(n, 0.0);
  std::vector<double> scale(n), rcondv(n);
  FortranInt ilo = 0, ihi = 0, info = 0, unused = 0;
  auto call = [&](double* scratch, FortranInt lwork) {
    dgeevx_("B", "V", "V", "E", &n, work.data(), &n, out.wr.data(), out.wi.data(), vl.data(), &n,
            vr.data(), &n, &ilo, &ihi, scale.data(), &out.norm, out.rconde.data(), rcondv.data(),
            scratch, &lwork, &unused, &info, 1, 1, 1, 1);
  };
  double best = 0.0;
  call(&best, -1);
  if (info != 0) return false;
  const FortranInt lwork = std::max<FortranInt>(static_cast<FortranInt>(best), 3 * n);
  std::vector<double> scratch(lwork);
  call(scratch.data(), lwork);
  return info == 0;
}

}  // namespace

std::optional<std::vector<Eigenvalue>> eigenvaluesWithErrors(const Eigen::MatrixXd& a) {
  std::vector<Eigenvalue> values;
  const Eigen::Index n = a.rows();
  if (n == 0) return values;
  if (!a.allFinite()) return std::nullopt;
  Computed computed;
  if (!dgeevx(a, computed)) return std::nullopt;
  const double rounding = kBackwardError * kEps * computed.norm;
  const double worst =
      computed.norm * std::pow(kBackwardError * static_cast<double>(n) * kEps, 1.0 / n);
  for (Eigen::Index k = 0; k < n; ++k) {
    const std::complex<double> value(computed.wr[k], computed.wi[k]);
    const double firstOrder = computed.rconde[k] > 0.0 ? rounding / computed.rconde[k]
                                                       : std::numeric_limits<double>::infinity();
    values.push_back({value, std::min(firstOrder, worst)});
  }
  // An eigenvalue that comes out exactly equal to another was not split by
  // rounding: the balancing isolated it or the Schur form holds it exactly
  // (integrators in a row). Its first-order error, for an eigenvalue without
  // a full set of eigenvectors, is infinite; it is exact to the rounding of a.
  for (Eigenvalue& e : values) {
    const int equal = static_cast<int>(std::count_if(
        values.begin(), values.end(), [&](const Eigenvalue& f) { return f.value == e.value; }));
    if (equal > 1) e.error = std::min(e.error, rounding);
  }
  return values;
}

std::optional<std::vector<std::complex<double>>> eigenvalues(const Eigen::MatrixXd& a) {
  auto withErrors = eigenvaluesWithErrors(a);
  if (!withErrors) return std::nullopt;
  std::vector<std::complex<double>> values;
  for (const Eigenvalue& e : *withErrors) values.push_back(e.value);
  return values;
}

// Each group of roots within their errors of one another, reached step by
// step, replaced by its mean: rounding splits a multiple root into members
// that each are off by the m-th root of it (0.01 of a triple pole at -700 +
// 714j) while their mean stays exact. Conjugates have the same errors, so
// the groups come in conjugate pairs, or are their own conjugates and have a
// real mean.
void mergeMultipleRoots(std::vector<std::complex<double>>& roots,
                        const std::vector<double>& errors) {
  const size_t n = std::min(roots.size(), errors.size());
  std::vector<size_t> group(n);
  for (size_t k = 0; k < n; ++k) group[k] = k;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t k = 0; k < n; ++k) {
      for (size_t l = 0; l < n; ++l) {
        if (group[l] != group[k] && std::abs(roots[k] - roots[l]) <= errors[k] + errors[l]) {
          group[k] = group[l] = std::min(group[k], group[l]);
          joined = true;
        }
      }
    }
  }
  for (size_t g = 0; g < n; ++g) {
    std::complex<double> sum = 0.0;
    int members = 0;
    for (size_t k = 0; k < n; ++k) {
      if (group[k] == g) {
        sum += roots[k];
        ++members;
      }
    }
    if (members < 2) continue;
    std::complex<double> mean = sum / static_cast<double>(members);
    for (size_t k = 0; k < n; ++k) {
      if (group[k] == g) roots[k] = mean;
    }
  }
}
