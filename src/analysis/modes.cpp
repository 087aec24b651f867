#include "analysis/modes.h"

#include <Eigen/Eigenvalues>
#include <cmath>
#include <limits>

#include "analysis/balance.h"
#include "analysis/eigenvalues.h"
#include "analysis/staircase.h"

namespace {

using Complex = std::complex<double>;

// The eigenvalues of a's trailing block from `from` on.
Result<std::vector<Complex>> trailing(const Eigen::MatrixXd& a, int from) {
  const Eigen::Index rest = a.rows() - from;
  if (rest == 0) return std::vector<Complex>{};
  std::optional<std::vector<Complex>> values = eigenvalues(a.bottomRightCorner(rest, rest));
  if (!values) return Failure{"the eigenvalues cannot be computed"};
  return *values;
}

// For each of `all`, whether it is among `out` (each of `out` taken by the
// nearest of `all` not yet taken).
std::vector<bool> taken(const std::vector<Complex>& all, const std::vector<Complex>& out) {
  std::vector<bool> used(all.size(), false);
  for (const Complex& value : out) {
    size_t best = all.size();
    for (size_t k = 0; k < all.size(); ++k) {
      if (!used[k] &&
          (best == all.size() || std::abs(all[k] - value) < std::abs(all[best] - value)))
        best = k;
    }
    if (best < all.size()) used[best] = true;
  }
  return used;
}

// Which eigenvalues `b` cannot steer, at the routine's tolerance and at a
// looser one.
struct OutOfReach {
  std::vector<bool> strict, loose;
};
Result<OutOfReach> outOfReach(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b,
                              const std::vector<Complex>& all) {
  // AB01ND's tolerance is relative to the size of [a, b], below 1.
  const double loose = std::sqrt(std::numeric_limits<double>::epsilon());
  OutOfReach reach;
  for (double tolerance : {0.0, loose}) {
    Result<Staircase> s = controllabilityStaircase(a, b, tolerance);
    if (!s.ok()) return s.failure();
    Result<std::vector<Complex>> out = trailing(s->a, s->controllable);
    if (!out.ok()) return out.failure();
    (tolerance == 0.0 ? reach.strict : reach.loose) = taken(all, *out);
  }
  return reach;
}

Reach worse(Reach a, Reach b) {
  if (a == Reach::kNo || b == Reach::kNo) return Reach::kNo;
  if (a == Reach::kUncertain || b == Reach::kUncertain) return Reach::kUncertain;
  return Reach::kYes;
}

Reach decided(const OutOfReach& r, size_t k) {
  if (r.strict[k]) return Reach::kNo;
  return r.loose[k] ? Reach::kUncertain : Reach::kYes;
}

// Which eigenvalues a minimal realisation drops: those no input steers,
// then among the rest those no output sees.
Result<std::vector<bool>> droppedCopies(const StateSpace& s, const std::vector<Complex>& all) {
  Result<Staircase> steer = controllabilityStaircase(s.a, s.b, 0.0);
  if (!steer.ok()) return steer.failure();
  Result<std::vector<Complex>> out = trailing(steer->a, steer->controllable);
  if (!out.ok()) return out.failure();
  const int nc = steer->controllable;
  const Eigen::MatrixXd ac = steer->a.topLeftCorner(nc, nc);
  const Eigen::MatrixXd cc = s.c * steer->z.leftCols(nc);
  Result<Staircase> see = controllabilityStaircase(ac.transpose(), cc.transpose(), 0.0);
  if (!see.ok()) return see.failure();
  Result<std::vector<Complex>> unseen = trailing(see->a, see->controllable);
  if (!unseen.ok()) return unseen.failure();
  out->insert(out->end(), unseen->begin(), unseen->end());
  return taken(all, *out);
}

// Participation of each state in the eigenvalue nearest `value`.
std::vector<double> participation(const Eigen::MatrixXd& a, Complex value) {
  Eigen::EigenSolver<Eigen::MatrixXd> right(a), left(a.transpose());
  Eigen::Index r = 0, l = 0;
  for (Eigen::Index k = 0; k < a.rows(); ++k) {
    if (std::abs(right.eigenvalues()(k) - value) < std::abs(right.eigenvalues()(r) - value)) r = k;
    if (std::abs(left.eigenvalues()(k) - value) < std::abs(left.eigenvalues()(l) - value)) l = k;
  }
  const Eigen::VectorXd p =
      right.eigenvectors().col(r).cwiseAbs().cwiseProduct(left.eigenvectors().col(l).cwiseAbs());
  const double top = p.maxCoeff();
  std::vector<double> out(p.size());
  for (Eigen::Index k = 0; k < p.size(); ++k) out[k] = top > 0 ? p(k) / top : 0.0;
  return out;
}

}  // namespace

Result<Modes> systemModes(const StateSpace& unbalanced) {
  // The ranks are judged against the size of the whole matrix: balanced
  // first (exact, powers of 2), a fast filter's 1e18 does not hide a slow
  // plant's 0.1. Participation does not change under a diagonal similarity.
  Result<BalancedSystem> balancedSystem = balanced(unbalanced);
  if (!balancedSystem.ok()) return balancedSystem.failure();
  const StateSpace& s = balancedSystem->system;
  Modes result;
  Result<int> order = minimalOrder(s);
  if (!order.ok()) return order.failure();
  result.minimalOrder = *order;
  std::optional<std::vector<Eigenvalue>> found = eigenvaluesWithErrors(s.a);
  if (!found) return Failure{"the eigenvalues cannot be computed"};
  std::vector<Complex> all, merged;
  std::vector<double> errors;
  for (const Eigenvalue& e : *found) {
    all.push_back(e.value);
    errors.push_back(e.error);
  }
  merged = all;
  mergeMultipleRoots(merged, errors);
  std::vector<OutOfReach> inputs, outputs;
  for (int j = 0; j < s.inputs(); ++j) {
    Result<OutOfReach> r = outOfReach(s.a, s.b.col(j), all);
    if (!r.ok()) return r.failure();
    inputs.push_back(*r);
  }
  for (int i = 0; i < s.outputs(); ++i) {
    Result<OutOfReach> r = outOfReach(s.a.transpose(), s.c.row(i).transpose(), all);
    if (!r.ok()) return r.failure();
    outputs.push_back(*r);
  }
  Result<std::vector<bool>> dropped = droppedCopies(s, all);
  if (!dropped.ok()) return dropped.failure();
  for (size_t k = 0; k < all.size(); ++k) {
    Mode* mode = nullptr;
    for (Mode& m : result.modes) {
      if (m.value == merged[k]) mode = &m;
    }
    if (mode) {
      ++mode->multiplicity;
    } else {
      result.modes.push_back(Mode{merged[k], 1, std::vector<Reach>(s.inputs(), Reach::kYes),
                                  std::vector<Reach>(s.outputs(), Reach::kYes), 0,
                                  participation(s.a, merged[k])});
      mode = &result.modes.back();
    }
    for (size_t j = 0; j < inputs.size(); ++j)
      mode->fromInput[j] = worse(mode->fromInput[j], decided(inputs[j], k));
    for (size_t i = 0; i < outputs.size(); ++i)
      mode->atOutput[i] = worse(mode->atOutput[i], decided(outputs[i], k));
    if ((*dropped)[k]) ++mode->dropped;
  }
  return result;
}
