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

// Each column's largest value so far, row by row: an error that has once
// been seen can come back wherever the difference of the two computations
// happens to pass through 0.
Eigen::MatrixXd runningLargest(Eigen::MatrixXd values) {
  for (Eigen::Index k = 1; k < values.rows(); ++k) {
    values.row(k) = values.row(k).cwiseMax(values.row(k - 1));
  }
  return values;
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

// The outputs c x(k) + d of x(k+1) = ad x(k) + bd, x(0) = 0, in row k, the
// channels by input, then by output; with `rounding`, a bound on the
// rounding of c x + d in the same places.
Eigen::MatrixXd propagate(const Transition& step, const Eigen::MatrixXd& c,
                          const Eigen::MatrixXd& d, int N, Eigen::MatrixXd* rounding) {
  const Eigen::Index n = step.ad.rows(), m = d.cols(), p = d.rows();
  Eigen::MatrixXd y(N, m * p);
  if (rounding) rounding->resize(N, m * p);
  const Eigen::MatrixXd absC = c.cwiseAbs();
  const Eigen::MatrixXd absD = d.cwiseAbs();
  // Column j of x is the state under a unit step on input j.
  Eigen::MatrixXd x = Eigen::MatrixXd::Zero(n, m), next(n, m), out(p, m);
  for (int k = 0; k < N; ++k) {
    out.noalias() = c * x;
    out += d;
    y.row(k) = Eigen::Map<const Eigen::RowVectorXd>(out.data(), m * p);
    if (rounding) {
      out.noalias() = absC * x.cwiseAbs();
      out = (static_cast<double>(n + 1) * kEps) * (out + absD);
      rounding->row(k) = Eigen::Map<const Eigen::RowVectorXd>(out.data(), m * p);
    }
    next.noalias() = step.ad * x;
    x = next + step.bd;
  }
  return y;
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
  Eigen::MatrixXd rounding;
  response.y = propagate(*step, s.c, system.d, N, &rounding);
  Eigen::MatrixXd other = propagate(*moved, s.c, system.d, N, nullptr);
  response.error = runningLargest((response.y - other).cwiseAbs()) + rounding;
  // A difference of infinities is NaN, which compares as nothing.
  response.error = response.y.array().isFinite().select(response.error, HUGE_VAL);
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
