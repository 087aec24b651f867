#include "analysis/step_response.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "analysis/matrix_exponential.h"
#include "analysis/slicot.h"

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// How far the second computation moves each entry of a, against the entry.
constexpr double kNudge = 0x1p-45;

struct Balanced {
  Eigen::MatrixXd a, b, c;
};

// (a, b, c) balanced by TB01ID: a diagonal similarity by powers of 2, which
// changes no digit and leaves c x the same.
Balanced balanced(const StateSpace& system) {
  Balanced s{system.a, system.b, system.c};
  const FortranInt n = system.states(), m = system.inputs(), p = system.outputs();
  const FortranInt ld = std::max<FortranInt>(n, 1), ldc = std::max<FortranInt>(p, 1);
  // Fortran wants leading dimensions of at least 1, and so storage, even when empty.
  Eigen::MatrixXd b = Eigen::MatrixXd::Zero(ld, std::max<FortranInt>(m, 1));
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(ldc, ld);
  b.topLeftCorner(n, m) = system.b;
  c.topLeftCorner(p, n) = system.c;
  std::vector<double> scale(ld);
  double maxred = 0.0;
  FortranInt info = 0;
  tb01id_("A", &n, &m, &p, &maxred, s.a.data(), &ld, b.data(), &ld, c.data(), &ldc, scale.data(),
          &info, 1);
  s.b = b.topLeftCorner(n, m);
  s.c = c.topLeftCorner(p, n);
  return s;
}

// a with each entry moved away from 0 by kNudge of itself times a random
// factor between 1/2 and 1, the same every run. All one way, so that
// together they are also a change of the time scale, which no oscillation's
// phase and no growth can hide from; random, so that they are not only that.
Eigen::MatrixXd nudged(const Eigen::MatrixXd& a) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> size(0.5, 1.0);
  Eigen::MatrixXd moved = a;
  for (Eigen::Index j = 0; j < a.cols(); ++j) {
    for (Eigen::Index i = 0; i < a.rows(); ++i) moved(i, j) += moved(i, j) * kNudge * size(random);
  }
  return moved;
}

// One sample's transition, ad and bd, from exp([[a h, b h], [0, 0]]).
struct Transition {
  Eigen::MatrixXd ad, bd;
};

Result<Transition> transition(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double h) {
  const Eigen::Index n = a.rows(), m = b.cols();
  Eigen::MatrixXd augmented = Eigen::MatrixXd::Zero(n + m, n + m);
  augmented.topLeftCorner(n, n) = a;
  augmented.topRightCorner(n, m) = b;
  Result<Eigen::MatrixXd> e = exponential(augmented, h);
  if (!e.ok()) return e.failure();
  return Transition{e->topLeftCorner(n, n), e->topRightCorner(n, m)};
}

// x(k+1) = ad x(k) + bd from x(0) = 0, column j of x the state under a unit
// step on input j.
class Recurrence {
 public:
  explicit Recurrence(const Transition& step)
      : step_(step), x_(Eigen::MatrixXd::Zero(step.ad.rows(), step.bd.cols())), next_(x_) {}

  const Eigen::MatrixXd& state() const { return x_; }
  void advance() {
    next_.noalias() = step_.ad * x_;
    x_ = next_ + step_.bd;
  }

 private:
  const Transition& step_;
  Eigen::MatrixXd x_, next_;
};

// Row k of y: the outputs c x(k) + d, by input, then by output. Row k of
// error: the largest difference so far of those of `moved`, and the
// rounding of c x + d.
void propagate(const Transition& step, const Transition& moved, const Eigen::MatrixXd& c,
               const Eigen::MatrixXd& d, StepResponse& response) {
  const Eigen::Index n = c.cols(), m = d.cols(), p = d.rows(), N = response.t.size();
  response.y.resize(N, m * p);
  response.error.resize(N, m * p);
  const Eigen::MatrixXd absC = c.cwiseAbs(), absD = d.cwiseAbs();
  Recurrence first(step), second(moved);
  Eigen::MatrixXd out(p, m), other(p, m), rounding(p, m);
  Eigen::MatrixXd largest = Eigen::MatrixXd::Zero(p, m);
  for (Eigen::Index k = 0; k < N; ++k) {
    out.noalias() = c * first.state();
    out += d;
    other.noalias() = c * second.state();
    other += d;
    // An error once seen can come back wherever the difference passes 0.
    largest = largest.cwiseMax((out - other).cwiseAbs());
    rounding.noalias() = absC * first.state().cwiseAbs();
    rounding = (static_cast<double>(n + 1) * kEps) * (rounding + absD) + largest;
    // A difference of infinities is NaN, which compares as nothing.
    rounding = out.array().isFinite().select(rounding, HUGE_VAL);
    response.y.row(k) = Eigen::Map<const Eigen::RowVectorXd>(out.data(), m * p);
    response.error.row(k) = Eigen::Map<const Eigen::RowVectorXd>(rounding.data(), m * p);
    first.advance();
    second.advance();
  }
}

}  // namespace

Result<StepResponse> stepResponse(const StateSpace& system, double T, int N) {
  const double h = T / (N - 1);
  StepResponse response;
  response.t.resize(N);
  for (int k = 0; k < N; ++k) response.t(k) = k * h;
  const Balanced s = balanced(system);
  Result<Transition> step = transition(s.a, s.b, h);
  Result<Transition> moved = step.ok() ? transition(nudged(s.a), s.b, h) : step;
  if (!moved.ok()) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", h);
    return Failure{std::string("over one sample of ") + text + " s " + moved.error()};
  }
  propagate(*step, *moved, s.c, system.d, response);
  return response;
}

std::optional<StepFault> stepFault(const StepResponse& response) {
  const Eigen::MatrixXd& y = response.y;
  const Eigen::ArrayXXd finite = y.array().isFinite().cast<double>();
  // The largest finite value of each channel; a NaN or infinity counts as 0.
  const Eigen::RowVectorXd peak =
      (finite > 0).select(y.array().abs(), 0.0).colwise().maxCoeff().matrix();
  for (Eigen::Index k = 0; k < y.rows(); ++k) {
    for (Eigen::Index column = 0; column < y.cols(); ++column) {
      if (!std::isfinite(y(k, column))) return StepFault{k, column, false, HUGE_VAL};
      if (response.error(k, column) <= kStepAccuracy * peak(column)) continue;
      double worst = 0.0;
      for (Eigen::Index later = k; later < y.rows() && std::isfinite(y(later, column)); ++later) {
        worst = std::max(worst, response.error(later, column));
      }
      return StepFault{k, column, true, peak(column) > 0 ? worst / peak(column) : HUGE_VAL};
    }
  }
  return std::nullopt;
}
