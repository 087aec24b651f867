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
  Eigen::MatrixXd schur;  // the real Schur form of the balanced matrix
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
  out.schur = work;
  return info == 0;
}

// The reciprocal condition number of the mean of the eigenvalues `members`
// marks (in the order of the Schur form's diagonal) and how many there are,
// from DTRSEN; 0 when the reordering fails.
struct Cluster {
  int size = 0;
  double rcond = 0.0;
};

Cluster clusterCondition(const Eigen::MatrixXd& schur, const std::vector<bool>& members) {
  const FortranInt n = static_cast<FortranInt>(schur.rows());
  Eigen::MatrixXd t = schur;
  std::vector<FortranInt> select(n);
  for (FortranInt k = 0; k < n; ++k) select[k] = members[k] ? 1 : 0;
  std::vector<double> wr(n), wi(n), work(std::max<FortranInt>(1, n * n / 4 + 1));
  const FortranInt lwork = static_cast<FortranInt>(work.size()), liwork = 1;
  FortranInt m = 0, info = 0, iwork = 0;
  double s = 0.0, sep = 0.0, unusedQ = 0.0;
  dtrsen_("E", "N", select.data(), &n, t.data(), &n, &unusedQ, &n, wr.data(), wi.data(), &m, &s,
          &sep, work.data(), &lwork, &iwork, &liwork, &info, 1, 1);
  return {static_cast<int>(m), info == 0 ? s : 0.0};
}

// How far the members of a cluster of m eigenvalues with the reciprocal
// condition number rcond of their mean can be from the exact ones: the
// cluster's part of a is perturbed by rounding / rcond, and an eigenvalue of
// an m x m matrix of norm up to |a_bal| moves by at most (2 |a_bal|)^(1-1/m)
// times the m-th root of that (a Jordan block of size m splits that way).
double clusterRadius(double norm, double rounding, const Cluster& c) {
  if (!(c.rcond > 0.0)) return std::numeric_limits<double>::infinity();
  const double m = static_cast<double>(c.size);
  return std::pow(2.0 * norm, 1.0 - 1.0 / m) * std::pow(rounding / c.rcond, 1.0 / m);
}

// The group of each of the first n points: those whose discs of radius
// `radius` overlap, reached step by step, each named by its first member.
template <typename Point, typename Radius>
std::vector<size_t> overlappingDiscs(size_t n, Point point, Radius radius) {
  std::vector<size_t> group(n);
  for (size_t k = 0; k < n; ++k) group[k] = k;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t k = 0; k < n; ++k) {
      for (size_t l = 0; l < n; ++l) {
        if (group[l] != group[k] && std::abs(point(k) - point(l)) <= radius(k) + radius(l)) {
          group[k] = group[l] = std::min(group[k], group[l]);
          joined = true;
        }
      }
    }
  }
  return group;
}

std::vector<size_t> overlapping(const std::vector<Eigenvalue>& values) {
  return overlappingDiscs(
      values.size(), [&](size_t k) { return values[k].value; },
      [&](size_t k) { return values[k].error; });
}

// The errors of the eigenvalues that form clusters, from each cluster's own
// size and condition, until the clusters stay as they are: the first-order
// bound of a member of a multiple eigenvalue is infinite or huge, and its
// only general cap, the one for the whole order n, takes in distinct
// eigenvalues near it (0.9 around a double pole at 0 for n = 9), whose
// clusters then come apart once sized by what they hold.
void sizeClusters(std::vector<Eigenvalue>& values, const std::vector<double>& alone,
                  const Computed& computed, double rounding, double worst) {
  const size_t n = values.size();
  std::vector<size_t> before;
  for (size_t pass = 0; pass < n; ++pass) {
    const std::vector<size_t> group = overlapping(values);
    if (group == before) return;
    before = group;
    for (size_t k = 0; k < n; ++k) values[k].error = alone[k];
    for (size_t g = 0; g < n; ++g) {
      std::vector<bool> members(n);
      for (size_t k = 0; k < n; ++k) members[k] = group[k] == g;
      if (std::count(members.begin(), members.end(), true) < 2) continue;
      const Cluster cluster = clusterCondition(computed.schur, members);
      const double radius = std::min(worst, clusterRadius(computed.norm, rounding, cluster));
      for (size_t k = 0; k < n; ++k) {
        if (members[k]) values[k].error = radius;
      }
    }
  }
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
  std::vector<double> alone;
  for (Eigen::Index k = 0; k < n; ++k) {
    const std::complex<double> value(computed.wr[k], computed.wi[k]);
    const double firstOrder = computed.rconde[k] > 0.0 ? rounding / computed.rconde[k]
                                                       : std::numeric_limits<double>::infinity();
    alone.push_back(std::min(firstOrder, worst));
    values.push_back({value, alone.back()});
  }
  sizeClusters(values, alone, computed, rounding, worst);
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
  const std::vector<size_t> group = overlappingDiscs(
      n, [&](size_t k) { return roots[k]; }, [&](size_t k) { return errors[k]; });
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
