#include "analysis/step_response.h"

#include <gtest/gtest.h>

#include <cmath>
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

// SISO systems against their step responses in closed form.
TEST(StepResponse, MatchesClosedFormsOfStableUnstableAndIntegratingSystems) {
  struct Case {
    const char* name;
    StateSpace sys;
    double T;
    std::function<double(double)> exact;
  };
  const Case cases[] = {
      {"1/(s+1)",
       system(fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {0})),
       5, [](double t) { return 1 - std::exp(-t); }},
      {"1/(s-1)",
       system(fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {0})),
       5, [](double t) { return std::exp(t) - 1; }},
      {"1/s",
       system(fromRows(1, 1, {0}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {0})),
       10, [](double t) { return t; }},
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
      {"(s+2)/(s+1)",
       system(fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {1})),
       5, [](double t) { return 2 - std::exp(-t); }},
  };
  for (const Case& c : cases) {
    StepResponse r = stepResponse(c.sys, c.T, 101);
    ASSERT_EQ(r.t.size(), 101) << c.name;
    ASSERT_EQ(r.y.cols(), 1) << c.name;
    double peak = r.y.cwiseAbs().maxCoeff();
    for (int k = 0; k < 101; ++k) {
      EXPECT_DOUBLE_EQ(r.t(k), k * c.T / 100) << c.name;
      EXPECT_NEAR(r.y(k, 0), c.exact(r.t(k)), kTolerance * peak) << c.name << " at " << r.t(k);
    }
  }
}

// Two inputs, two outputs, no coupling of states: the columns go by input,
// then by output.
TEST(StepResponse, OrdersTheColumnsByInputThenOutput) {
  StateSpace sys = system(fromRows(2, 2, {-1, 0, 0, -2}), fromRows(2, 2, {1, 0, 0, 1}),
                          fromRows(2, 2, {1, 0, 0, 3}), fromRows(2, 2, {0, 0, 7, 0}));
  StepResponse r = stepResponse(sys, 2, 3);
  for (int k = 0; k < 3; ++k) {
    double t = r.t(k);
    EXPECT_NEAR(r.y(k, 0), 1 - std::exp(-t), kTolerance);              // y1 / u1
    EXPECT_NEAR(r.y(k, 1), 7, kTolerance);                             // y2 / u1: d only
    EXPECT_NEAR(r.y(k, 2), 0, kTolerance);                             // y1 / u2
    EXPECT_NEAR(r.y(k, 3), 1.5 * (1 - std::exp(-2 * t)), kTolerance);  // y2 / u2
  }
}

TEST(StepResponse, AStatelessSystemIsItsFeedthrough) {
  StateSpace sys = system(Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 1), Eigen::MatrixXd(1, 0),
                          fromRows(1, 1, {-2}));
  StepResponse r = stepResponse(sys, 1, 4);
  EXPECT_EQ(r.y, Eigen::MatrixXd::Constant(4, 1, -2));
}

}  // namespace
