#include "plot/plot_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

ChannelChoice everyChannel(const StateSpace& s) {
  std::vector<std::string> inputs, outputs;
  for (int j = 0; j < s.inputs(); ++j) inputs.push_back("u" + std::to_string(j + 1));
  for (int i = 0; i < s.outputs(); ++i) outputs.push_back("y" + std::to_string(i + 1));
  return *chooseChannels({}, inputs, outputs);
}

struct ImpulseCase {
  const char* name;
  StateSpace system;
  std::function<double(double)> exact;  // c e^(at) b
  double delta;                         // d
  double time;
};

// Second order, wn^2 / (s^2 + 2 zeta wn s + wn^2), zeta 0.2 and wn 3.
double lightlyDamped(double t) {
  const double zeta = 0.2, wn = 3, wd = wn * std::sqrt(1 - zeta * zeta);
  return wn / std::sqrt(1 - zeta * zeta) * std::exp(-zeta * wn * t) * std::sin(wd * t);
}

TEST(ImpulseNumbers, AgreeWithTheClosedFormsToTheStepResponsesPromise) {
  const ImpulseCase cases[] = {
      {"1/(s + 1)",
       {fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {0})},
       [](double t) { return std::exp(-t); },
       0,
       8},
      {"lightly damped",
       {fromRows(2, 2, {0, 1, -9, -1.2}), fromRows(2, 1, {0, 1}), fromRows(1, 2, {9, 0}),
        fromRows(1, 1, {0})},
       lightlyDamped,
       0,
       12},
      // (s - 1)/(s + 1) = 1 - 2/(s + 1): an impulse at 0 and -2 e^-t.
      {"biproper",
       {fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {-2}), fromRows(1, 1, {1})},
       [](double t) { return -2 * std::exp(-t); },
       1,
       6},
      // 1/s^2: the impulse response is the ramp t, with no final value.
      {"double integrator",
       {fromRows(2, 2, {0, 1, 0, 0}), fromRows(2, 1, {0, 1}), fromRows(1, 2, {1, 0}),
        fromRows(1, 1, {0})},
       [](double t) { return t; },
       0,
       5},
  };
  for (const ImpulseCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlotRequest request;
    request.time = c.time;
    request.points = 301;
    Result<ImpulseNumbers> numbers = impulseNumbers(c.system, everyChannel(c.system), request);
    ASSERT_TRUE(numbers.ok()) << numbers.error();
    ASSERT_EQ(numbers->delta, std::vector<double>{c.delta});
    const StepResponse& r = numbers->numbers.response;
    ASSERT_EQ(r.t.size(), 301);
    const double peak = r.y.cwiseAbs().maxCoeff();
    for (Eigen::Index k = 0; k < r.t.size(); ++k) {
      ASSERT_NEAR(r.y(k, 0), c.exact(r.t(k)), kStepAccuracy * peak) << "t = " << r.t(k);
    }
  }
}

// The columns and impulses of the chosen channels, in their order.
TEST(ImpulseNumbers, FollowTheChosenChannels) {
  // Two outputs of one state at -2, each with its own feedthrough, and a
  // second input that reaches only output 2.
  const StateSpace s{fromRows(1, 1, {-2}), fromRows(1, 2, {1, 0}), fromRows(2, 1, {1, 3}),
                     fromRows(2, 2, {0.5, 0, 0, -4})};
  Result<ChannelChoice> choice = chooseChannels({"y2/u2", "y2/u1"}, {"u1", "u2"}, {"y1", "y2"});
  ASSERT_TRUE(choice.ok());
  PlotRequest request;
  request.time = 1;
  request.points = 11;
  Result<ImpulseNumbers> numbers = impulseNumbers(s, *choice, request);
  ASSERT_TRUE(numbers.ok()) << numbers.error();
  // By input, then by output: y2/u1 first.
  EXPECT_EQ(numbers->delta, (std::vector<double>{0, -4}));
  const StepResponse& r = numbers->numbers.response;
  for (Eigen::Index k = 0; k < r.t.size(); ++k) {
    EXPECT_NEAR(r.y(k, 0), 3 * std::exp(-2 * r.t(k)), 1e-12);
    EXPECT_EQ(r.y(k, 1), 0);
  }
}

// What the step response refuses, the impulse response refuses, by its name.
TEST(ImpulseNumbers, AreRefusedWhereTheyCannotBeVouchedFor) {
  const StateSpace fast{fromRows(1, 1, {50}), fromRows(1, 1, {1}), fromRows(1, 1, {1}),
                        fromRows(1, 1, {0})};
  PlotRequest request;
  request.time = 30;
  request.points = 100;
  Result<ImpulseNumbers> numbers = impulseNumbers(fast, everyChannel(fast), request);
  ASSERT_FALSE(numbers.ok());
  EXPECT_NE(numbers.error().find("the impulse response of y1/u1 is beyond the largest double"),
            std::string::npos)
      << numbers.error();
}

}  // namespace
