#include "show/step_info.h"

#include <Eigen/LU>
#include <cmath>
#include <functional>
#include <limits>

#include "analysis/balance.h"
#include "analysis/eigenvalues.h"
#include "analysis/matrix_exponential.h"
#include "analysis/step_response.h"
#include "plot/plot_grids.h"
#include "plot/plot_spans.h"

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// The least samples of the bracketing grid, as many as a plot's at least.
constexpr int kLeastSamples = 2000;
// The span ends where every channel is this close to its final value (of
// its size): a last small overshoot or undershoot is not past its end.
constexpr double kSettled = 1e-7;
// How often the span may double to take in the settling.
constexpr int kMostDoublings = 8;

StepFigure figure(double value) { return StepFigure{value, false, ""}; }
StepFigure none(const std::string& reason) { return StepFigure{std::nullopt, false, reason}; }
StepFigure infinite(const std::string& reason) { return StepFigure{std::nullopt, true, reason}; }

// The exact response of every channel at one time: y = c x(t) + d and its
// slope c exp(a t) b, both p x m.
class ExactResponse {
 public:
  explicit ExactResponse(const StateSpace& s) : s_(s) {
    const Eigen::Index n = s.states(), m = s.inputs();
    augmented_ = Eigen::MatrixXd::Zero(n + m, n + m);
    augmented_.topLeftCorner(n, n) = s.a;
    augmented_.topRightCorner(n, m) = s.b;
  }
  // Channel `column` (j * p + i) at t; its slope instead with `slope`.
  Result<double> at(double t, Eigen::Index column, bool slope) const {
    const Eigen::Index n = s_.states(), m = s_.inputs(), p = s_.outputs();
    const Eigen::Index i = column % p, j = column / p;
    if (n == 0) return slope ? 0.0 : s_.d(i, j);
    Result<Eigen::MatrixXd> e = exponential(augmented_, t);
    if (!e.ok()) return e.failure();
    if (slope) return (s_.c.row(i) * e->topLeftCorner(n, n) * s_.b.col(j))(0, 0);
    return (s_.c.row(i) * e->topRightCorner(n, m).col(j))(0, 0) + s_.d(i, j);
  }

 private:
  const StateSpace& s_;
  Eigen::MatrixXd augmented_;
};

// The root of f in [lo, hi], f(lo) and f(hi) of opposite signs (or one 0),
// closed by bisection to the resolution of t.
Result<double> bisect(const std::function<Result<double>(double)>& f, double lo, double hi) {
  Result<double> flo = f(lo);
  if (!flo.ok()) return flo;
  if (*flo == 0.0) return lo;
  for (int k = 0; k < 200 && hi - lo > 2 * kEps * std::max(std::abs(hi), 1e-300); ++k) {
    const double mid = 0.5 * (lo + hi);
    Result<double> fm = f(mid);
    if (!fm.ok()) return fm;
    if (*fm == 0.0) return mid;
    if ((*fm < 0) == (*flo < 0)) {
      lo = mid;
      flo = fm;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

struct Channel {
  const ExactResponse& exact;
  const StepResponse& grid;
  Eigen::Index column;
  double t(Eigen::Index k) const { return grid.t(k); }
  double y(Eigen::Index k) const { return grid.y(k, column); }
  Eigen::Index samples() const { return grid.t.size(); }
  // What the response is vouched for: kStepAccuracy of the channel's
  // largest value (the error estimates themselves can be smaller than a
  // stiff system's exponential really is off).
  double noise() const { return kStepAccuracy * grid.y.col(column).cwiseAbs().maxCoeff(); }
  std::function<Result<double>(double)> value(double shift, double sign) const {
    return [this, shift, sign](double t) -> Result<double> {
      Result<double> v = exact.at(t, column, false);
      if (!v.ok()) return v;
      return sign * (*v - shift);
    };
  }
  std::function<Result<double>(double)> slope(double sign) const {
    return [this, sign](double t) -> Result<double> {
      Result<double> v = exact.at(t, column, true);
      if (!v.ok()) return v;
      return sign * *v;
    };
  }
};

// The first time sign * y reaches `level` (grid value at sample 0 already
// there: t = 0).
Result<double> firstReach(const Channel& ch, double level, double sign) {
  for (Eigen::Index k = 0; k < ch.samples(); ++k) {
    if (sign * ch.y(k) < sign * level) continue;
    if (k == 0) return 0.0;
    return bisect(ch.value(level, sign), ch.t(k - 1), ch.t(k));
  }
  return Failure{"the response does not reach the level"};
}

// The time and value of the largest sign * y: at a sample's end, or where
// the slope, changing sign about the largest sample, is 0.
struct Extreme {
  double t = 0.0, y = 0.0;
};
Result<Extreme> extreme(const Channel& ch, double sign) {
  Eigen::Index best = 0;
  for (Eigen::Index k = 1; k < ch.samples(); ++k) {
    if (sign * ch.y(k) > sign * ch.y(best)) best = k;
  }
  if (best == 0 || best + 1 == ch.samples()) return Extreme{ch.t(best), ch.y(best)};
  const auto slope = ch.slope(sign);
  Result<double> before = slope(ch.t(best - 1)), after = slope(ch.t(best + 1));
  if (!before.ok()) return before.failure();
  if (!after.ok()) return after.failure();
  if (*before < 0 || *after > 0) return Extreme{ch.t(best), ch.y(best)};
  Result<double> t = bisect(slope, ch.t(best - 1), ch.t(best + 1));
  if (!t.ok()) return t.failure();
  Result<double> y = ch.exact.at(*t, ch.column, false);
  if (!y.ok()) return y.failure();
  return Extreme{*t, *y};
}

// The last time |y - yf| leaves the band; the grid's last sample is inside.
Result<double> settling(const Channel& ch, double yf) {
  const double band = kSettlingBand * std::abs(yf);
  Eigen::Index last = -1;
  for (Eigen::Index k = 0; k < ch.samples(); ++k) {
    if (std::abs(ch.y(k) - yf) > band) last = k;
  }
  if (last < 0) return 0.0;
  if (last + 1 == ch.samples()) return Failure{"the response does not settle"};
  const double side = ch.y(last) > yf ? 1.0 : -1.0;
  return bisect(ch.value(yf + side * band, side), ch.t(last), ch.t(last + 1));
}

// Whether every pole lies left of the axis beyond its error; else why not.
std::string instability(const StateSpace& system) {
  std::optional<std::vector<Eigenvalue>> poles = eigenvaluesWithErrors(system.a);
  if (!poles) return "the eigenvalues cannot be computed";
  bool onAxis = false;
  for (const Eigenvalue& pole : *poles) {
    if (pole.value.real() > pole.error) return "unstable";
    if (pole.value.real() >= -pole.error) onAxis = true;
  }
  return onAxis ? "no final value: a pole on the imaginary axis" : "";
}

StepInfo unsettled(const std::string& why) {
  StepInfo info;
  info.finalValue = info.riseTime = info.overshoot = info.undershoot = none(why);
  info.settlingTime = infinite(why);
  info.peak = info.peakTime = why == "unstable" ? infinite(why) : none(why);
  return info;
}

Result<StepInfo> channelInfo(const Channel& ch, double yf) {
  StepInfo info;
  info.finalValue = figure(yf);
  Result<Extreme> top = extreme(ch, 1.0), bottom = extreme(ch, -1.0);
  if (!top.ok()) return top.failure();
  if (!bottom.ok()) return bottom.failure();
  if (yf == 0.0) {
    const Extreme& far = std::abs(top->y) >= std::abs(bottom->y) ? *top : *bottom;
    const std::string why = "the final value is 0";
    info.riseTime = info.settlingTime = info.overshoot = info.undershoot = none(why);
    info.peak = figure(far.y);
    info.peakTime = figure(far.t);
    return info;
  }
  const double sign = yf > 0 ? 1.0 : -1.0;
  const Extreme& beyond = sign > 0 ? *top : *bottom;
  const Extreme& opposite = sign > 0 ? *bottom : *top;
  Result<double> t10 = firstReach(ch, 0.1 * yf, sign), t90 = firstReach(ch, 0.9 * yf, sign);
  if (!t10.ok()) return t10.failure();
  if (!t90.ok()) return t90.failure();
  info.riseTime = figure(*t90 - *t10);
  Result<double> ts = settling(ch, yf);
  if (!ts.ok()) return ts.failure();
  info.settlingTime = figure(*ts);
  // An excursion within what the response is vouched for is none.
  const double noise = ch.noise();
  const double excess = sign * (beyond.y - yf), across = -sign * opposite.y;
  info.overshoot = figure(excess > noise ? 100.0 * excess / std::abs(yf) : 0.0);
  info.undershoot = figure(across > noise ? 100.0 * across / std::abs(yf) : 0.0);
  // The largest |y|, the final value's side first when they tie.
  const Extreme& far = std::abs(beyond.y) >= std::abs(opposite.y) ? beyond : opposite;
  // The final value passed, or there at once (a gain), not only approached.
  const bool reached = excess > noise || (beyond.t == 0.0 && excess >= -noise);
  if (&far == &beyond && !reached) {
    info.peak = figure(yf);
    info.peakTime = infinite("the final value is approached, not passed");
  } else {
    info.peak = figure(far.y);
    info.peakTime = figure(far.t);
  }
  return info;
}

// The grid over a span long enough that every channel has come to rest.
Result<StepResponse> bracketingGrid(const StateSpace& system, const Eigen::MatrixXd& yf) {
  std::optional<std::vector<std::complex<double>>> poles = eigenvalues(system.a);
  if (!poles) return Failure{"the eigenvalues cannot be computed"};
  double T = defaultStepTime(*poles);
  for (int doubling = 0;; ++doubling, T *= 2) {
    const StepGrid grid = stepGrid(*poles, T, kLeastSamples, kMaxStepSamples);
    Result<StepResponse> response = stepResponse(system, T, grid.points);
    if (!response.ok()) return response.failure();
    if (stepFault(*response)) return Failure{"the step response cannot be vouched for"};
    bool inside = true;
    const Eigen::Index last = response->t.size() - 1, p = system.outputs();
    for (Eigen::Index col = 0; col < response->y.cols(); ++col) {
      const double final = yf(col % p, col / p);
      const double size = std::max(std::abs(final), response->y.col(col).cwiseAbs().maxCoeff());
      if (std::abs(response->y(last, col) - final) > kSettled * size) inside = false;
    }
    if (inside || doubling == kMostDoublings) return response;
  }
}

}  // namespace

Result<std::vector<StepInfo>> stepInfo(const StateSpace& system) {
  const Eigen::Index m = system.inputs(), p = system.outputs();
  const std::string why = instability(system);
  if (!why.empty()) return std::vector<StepInfo>(m * p, unsettled(why));
  // Solved on the balanced system: a stiff block's 1e18 beside 1 would
  // cost the final value its last digits.
  Result<BalancedSystem> even = balanced(system);
  if (!even.ok()) return even.failure();
  const StateSpace& s = even->system;
  Eigen::MatrixXd yf = s.d;
  Eigen::MatrixXd scale = s.d.cwiseAbs();
  if (s.states() > 0) {
    const Eigen::MatrixXd x = s.a.fullPivLu().solve(s.b);
    yf -= s.c * x;
    scale += s.c.cwiseAbs() * x.cwiseAbs();
  }
  // A final value within rounding of 0 is 0: a zero at the origin.
  const double noise = 100.0 * (system.states() + 1) * kEps;
  yf = (yf.cwiseAbs().array() <= noise * scale.array()).select(0.0, yf);
  Result<StepResponse> grid = bracketingGrid(system, yf);
  if (!grid.ok()) return grid.failure();
  const ExactResponse exact(system);
  std::vector<StepInfo> infos;
  for (Eigen::Index col = 0; col < m * p; ++col) {
    Result<StepInfo> info = channelInfo(Channel{exact, *grid, col}, yf(col % p, col / p));
    if (!info.ok()) return info.failure();
    infos.push_back(*info);
  }
  return infos;
}
