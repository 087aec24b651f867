#include "analysis/step_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

// Relative to the response's size: the exponential and the recurrence are
// accurate to a few hundred rounding errors over these spans.
constexpr double kTolerance = 1e-11;

StateSpace system(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, const Eigen::MatrixXd& c,
                  const Eigen::MatrixXd& d) {
  return StateSpace{a, b, c, d};
}

StateSpace siso(double a, double b, double c, double d) {
  return system(fromRows(1, 1, {a}), fromRows(1, 1, {b}), fromRows(1, 1, {c}), fromRows(1, 1, {d}));
}

StepResponse computed(const StateSpace& sys, double T, int N) {
  Result<StepResponse> r = stepResponse(sys, T, N);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? *r : StepResponse{};
}

// (w^2 / (s^2 + 2 z w s + w^2))^2, a double complex pair, from its partial
// fractions: G(s)/s = 1/s + A/(s - p) + B/(s - p)^2 + their conjugates.
double doubleQuadStep(double zeta, double omega, double t) {
  using C = std::complex<double>;
  const C p(-zeta * omega, omega * std::sqrt(1 - zeta * zeta)), q = std::conj(p);
  const double w4 = std::pow(omega, 4);
  const C B = w4 / (p * (p - q) * (p - q));
  const C A = -w4 * (3.0 * p - q) / (p * p * (p - q) * (p - q) * (p - q));
  return 1 + 2 * (std::exp(p * t) * (A + B * t)).real();
}

// The controllable canonical form zorvante writes for that block: the
// coefficients 1e16 ... 2.8e4, which an exponential without balancing turns
// into 1e29 ... 6e292 and NaN.
StateSpace doubleQuadCompanion(double zeta, double omega) {
  const double w2 = omega * omega, z2 = 2 * zeta * omega;
  // (s^2 + z2 s + w2)^2 = s^4 + 2 z2 s^3 + (z2^2 + 2 w2) s^2 + 2 z2 w2 s + w2^2.
  return system(fromRows(4, 4,
                         {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -w2 * w2, -2 * z2 * w2,
                          -(z2 * z2 + 2 * w2), -2 * z2}),
                fromRows(4, 1, {0, 0, 0, w2 * w2}), fromRows(1, 4, {1, 0, 0, 0}),
                fromRows(1, 1, {0}));
}

// SISO systems against their step responses in closed form, with error
// estimates as small as the errors.
TEST(StepResponse, MatchesClosedFormsOfStableUnstableIntegratingAndStiffSystems) {
  struct Case {
    const char* name;
    StateSpace sys;
    double T;
    std::function<double(double)> exact;
  };
  const Case cases[] = {
      {"1/(s+1)", siso(-1, 1, 1, 0), 5, [](double t) { return 1 - std::exp(-t); }},
      {"1/(s-1)", siso(1, 1, 1, 0), 5, [](double t) { return std::exp(t) - 1; }},
      {"1/s", siso(0, 1, 1, 0), 10, [](double t) { return t; }},
      // 1/s^2 in controllable canonical form: t^2 / 2.
      {"1/s^2",
       system(fromRows(2, 2, {0, 1, 0, 0}), fromRows(2, 1, {0, 1}), fromRows(1, 2, {1, 0}),
              fromRows(1, 1, {0})),
       10, [](double t) { return t * t / 2; }},
      // 5/(s^2 + 2s + 5): poles -1 +- 2j.
      {"5/(s^2+2s+5)",
       system(fromRows(2, 2, {0, 1, -5, -2}), fromRows(2, 1, {0, 1}), fromRows(1, 2, {5, 0}),
              fromRows(1, 1, {0})),
       8, [](double t) { return 1 - std::exp(-t) * (std::cos(2 * t) + 0.5 * std::sin(2 * t)); }},
      // (s + 2)/(s + 1) = 1 + 1/(s + 1): biproper, starts at d.
      {"(s+2)/(s+1)", siso(-1, 1, 1, 1), 5, [](double t) { return 2 - std::exp(-t); }},
      {"DENQUAD 0.7 10000 twice", doubleQuadCompanion(0.7, 1e4), 8e-4,
       [](double t) { return doubleQuadStep(0.7, 1e4, t); }},
      {"DENQUAD 0.05 300 twice", doubleQuadCompanion(0.05, 300), 0.5,
       [](double t) { return doubleQuadStep(0.05, 300, t); }},
  };
  for (const Case& c : cases) {
    StepResponse r = computed(c.sys, c.T, 101);
    ASSERT_EQ(r.t.size(), 101) << c.name;
    ASSERT_EQ(r.y.cols(), 1) << c.name;
    ASSERT_EQ(r.error.cols(), 1) << c.name;
    double peak = r.y.cwiseAbs().maxCoeff();
    for (int k = 0; k < 101; ++k) {
      EXPECT_DOUBLE_EQ(r.t(k), k * c.T / 100) << c.name;
      EXPECT_NEAR(r.y(k, 0), c.exact(r.t(k)), kTolerance * peak) << c.name << " at " << r.t(k);
      EXPECT_LE(r.error(k, 0), kTolerance * peak) << c.name << " at " << r.t(k);
    }
    EXPECT_FALSE(stepFault(r)) << c.name;
  }
}

// Two inputs, two outputs, no coupling of states: the columns go by input,
// then by output; a channel that no path joins is exactly 0.
TEST(StepResponse, OrdersTheColumnsByInputThenOutput) {
  StateSpace sys = system(fromRows(2, 2, {-1, 0, 0, -2}), fromRows(2, 2, {1, 0, 0, 1}),
                          fromRows(2, 2, {1, 0, 0, 3}), fromRows(2, 2, {0, 0, 7, 0}));
  StepResponse r = computed(sys, 2, 3);
  for (int k = 0; k < 3; ++k) {
    double t = r.t(k);
    EXPECT_NEAR(r.y(k, 0), 1 - std::exp(-t), kTolerance);  // y1 / u1
    EXPECT_NEAR(r.y(k, 1), 7, kTolerance);                 // y2 / u1: d only
    EXPECT_EQ(r.y(k, 2), 0);                               // y1 / u2
    EXPECT_EQ(r.error(k, 2), 0);
    EXPECT_NEAR(r.y(k, 3), 1.5 * (1 - std::exp(-2 * t)), kTolerance);  // y2 / u2
  }
  EXPECT_FALSE(stepFault(r));
}

TEST(StepResponse, AStatelessSystemIsItsFeedthrough) {
  StateSpace sys = system(Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 1), Eigen::MatrixXd(1, 0),
                          fromRows(1, 1, {-2}));
  StepResponse r = computed(sys, 1, 4);
  EXPECT_EQ(r.y, Eigen::MatrixXd::Constant(4, 1, -2));
  EXPECT_FALSE(stepFault(r));
}

// A stable system a span of 1e20 s on: every sample after the first is the
// DC gain, not the value at 0.
TEST(StepResponse, SettlesAtTheDCGainOverAnyStableSpan) {
  // 1369 / (s^2 + 0.148 s + 1369): 37 rad/s, damping 0.002.
  StateSpace sys = system(fromRows(2, 2, {0, 1, -1369, -0.148}), fromRows(2, 1, {0, 1}),
                          fromRows(1, 2, {1369, 0}), fromRows(1, 1, {0}));
  StepResponse r = computed(sys, 1e20, 3);
  EXPECT_EQ(r.y(0, 0), 0);
  EXPECT_NEAR(r.y(1, 0), 1, 1e-12);
  EXPECT_NEAR(r.y(2, 0), 1, 1e-12);
  EXPECT_FALSE(stepFault(r));
}

// What no double can give is refused, at the first sample it makes wrong,
// and the estimate is no smaller than the error it stands for.
TEST(StepResponse, RefusesWhatItCannotVouchFor) {
  // s/(s^2 + 4): sin(2t)/2, undamped.
  const StateSpace undamped = system(fromRows(2, 2, {0, 1, -4, 0}), fromRows(2, 1, {0, 1}),
                                     fromRows(1, 2, {0, 1}), fromRows(1, 1, {0}));
  // (s - 1)/((s - 1)(s + 2)) in controllable canonical form: 1/(s + 2), but
  // rounding wakes the mode at +1 that the zero cancels.
  const StateSpace cancelled = system(fromRows(2, 2, {0, 1, 2, -1}), fromRows(2, 1, {0, 1}),
                                      fromRows(1, 2, {-1, 1}), fromRows(1, 1, {0}));
  const struct {
    const char* name;
    StateSpace sys;
    double T;
    bool finite;
    std::function<double(double)> exact;
  } cases[] = {
      {"undamped over 1e9 s", undamped, 1e9, true, [](double t) { return std::sin(2 * t) / 2; }},
      {"undamped over 1e13 s", undamped, 1e13, true, nullptr},
      {"a cancelled unstable pole over 40 s", cancelled, 40, true,
       [](double t) { return (1 - std::exp(-2 * t)) / 2; }},
      {"growth beyond a double", siso(1, 1, 1, 0), 800, false, nullptr},
  };
  for (const auto& c : cases) {
    Result<StepResponse> r = stepResponse(c.sys, c.T, 501);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    std::optional<StepFault> fault = stepFault(*r);
    ASSERT_TRUE(fault) << c.name;
    EXPECT_EQ(fault->finite, c.finite) << c.name;
    EXPECT_GT(fault->sample, 0) << c.name;
    if (c.finite) {
      EXPECT_GT(fault->relativeError, kStepAccuracy) << c.name;
    }
    if (!c.exact) continue;
    for (Eigen::Index k = 0; k < r->t.size(); ++k) {
      EXPECT_GE(r->error(k, 0), std::abs(r->y(k, 0) - c.exact(r->t(k)))) << c.name << " at " << k;
    }
  }
  // Over a span that a double can do, none is refused.
  EXPECT_FALSE(stepFault(*stepResponse(undamped, 1e4, 501)));
  EXPECT_FALSE(stepFault(*stepResponse(cancelled, 5, 501)));
  EXPECT_FALSE(stepFault(*stepResponse(siso(1, 1, 1, 0), 700, 501)));
}

TEST(StepResponse, FailsWhenOneSampleCannotBeComputed) {
  Result<StepResponse> r = stepResponse(siso(1, 1, 1, 0), 2000, 2);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "over one sample of 2000 s the matrix exponential overflows");
  // A rotation by 1e20 rad: whether MB05OD gives up or gives a number, no
  // sample after the first is vouched for.
  const StateSpace undamped = system(fromRows(2, 2, {0, 1, -4, 0}), fromRows(2, 1, {0, 1}),
                                     fromRows(1, 2, {0, 1}), fromRows(1, 1, {0}));
  r = stepResponse(undamped, 1e20, 3);
  EXPECT_TRUE(!r.ok() || stepFault(*r)) << r->y;
}

}  // namespace
