/*
 * Checks stepInfo against responses whose figures are known exactly. Second-order systems over a
 * range of damping and speed cover the usual figures, and a lag and a washout cover a peak that is
 * never reached and a final value of 0. Further cases have no final value, no states, or two
 * outputs. Each test asserts that the result is ok before it reads the figures.
 */
#include "show/step_info.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

// wn^2 / (s^2 + 2 zeta wn s + wn^2) in companion form.
StateSpace secondOrder(double zeta, double wn) {
  // The states are a position and its rate, and the output is wn^2 times the position. At rest
  // under a unit step the position is 1 / wn^2, so the final value is 1 for each zeta and wn.
  return {fromRows(2, 2, {0, 1, -wn * wn, -2 * zeta * wn}), fromRows(2, 1, {0, 1}),
          fromRows(1, 2, {wn * wn, 0}), fromRows(1, 1, {0})};
}

// Its step response, in closed form.
double secondOrderAt(double zeta, double wn, double t) {
  // Holds only for zeta below 1: at 1 root is 0 and the division below fails, above 1 the square
  // root is not a number.
  const double root = std::sqrt(1 - zeta * zeta), wd = wn * root;
  return 1 - std::exp(-zeta * wn * t) * (std::cos(wd * t) + zeta / root * std::sin(wd * t));
}

TEST(StepInfo, MatchesTheClosedFormsOfSecondOrderSystems) {
  const double pi = std::acos(-1.0);
  for (double zeta : {0.05, 0.2, 0.5, 0.7, 0.9}) {
    // wn only stretches time, so time tolerances below scale with 1 / wn while those on heights
    // and percentages do not.
    for (double wn : {0.01, 1.0, 300.0}) {
      SCOPED_TRACE(testing::Message() << "zeta " << zeta << " wn " << wn);
      Result<std::vector<StepInfo>> infos = stepInfo(secondOrder(zeta, wn));
      ASSERT_TRUE(infos.ok()) << infos.error();
      ASSERT_EQ(infos->size(), 1u);
      const StepInfo& info = (*infos)[0];
      const double root = std::sqrt(1 - zeta * zeta);
      // The first peak is at wd t = pi, where the cosine is -1 and the sine 0, leaving 1 + exp(-pi
      // zeta / root). For zeta = 0.5 that is about 16.3 % overshoot.
      const double overshoot = 100 * std::exp(-pi * zeta / root);
      EXPECT_NEAR(*info.finalValue.value, 1.0, 1e-12);
      // The tolerance is relative above 1 % and absolute below it, as for zeta = 0.9 with an
      // overshoot near 0.15 %.
      EXPECT_NEAR(*info.overshoot.value, overshoot, 1e-9 * std::max(overshoot, 1.0));
      EXPECT_NEAR(*info.peakTime.value, pi / (wn * root), 1e-9 / wn);
      EXPECT_NEAR(*info.peak.value, 1 + overshoot / 100, 1e-11);
      EXPECT_EQ(*info.undershoot.value, 0.0);
      // The settling time is where the closed form leaves the band for good.
      const double ts = *info.settlingTime.value;
      EXPECT_NEAR(std::abs(secondOrderAt(zeta, wn, ts) - 1), kSettlingBand, 1e-10);
      // At ts itself the error equals the band, so the scan starts slightly later. An oscillation
      // lasts at least 2 pi / wn, so steps of 0.01 / wn put over 600 samples in each and cannot
      // miss a swing back out.
      for (double later = ts * 1.0001; later < 3 * ts; later += 0.01 / wn) {
        ASSERT_LT(std::abs(secondOrderAt(zeta, wn, later) - 1), kSettlingBand) << later;
      }
      EXPECT_GT(*info.riseTime.value, 0.0);
    }
  }
}

TEST(StepInfo, MatchesTheClosedFormsOfFirstOrderAndZeroFinalSystems) {
  // 2 / (s + 1): 10 % to 90 % takes ln 9, the 2 % band is reached at ln 50.
  const StateSpace lag{fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {2}),
                       fromRows(1, 1, {0})};
  Result<std::vector<StepInfo>> infos = stepInfo(lag);
  ASSERT_TRUE(infos.ok()) << infos.error();
  const StepInfo& info = (*infos)[0];
  EXPECT_NEAR(*info.finalValue.value, 2.0, 1e-14);
  EXPECT_NEAR(*info.riseTime.value, std::log(9.0), 1e-12);
  EXPECT_NEAR(*info.settlingTime.value, std::log(50.0), 1e-12);
  // 2 (1 - e^-t) climbs towards 2 without reaching it, so nothing lies beyond the final value and
  // the peak time is infinite.
  EXPECT_EQ(*info.overshoot.value, 0.0);
  EXPECT_TRUE(info.peakTime.infinite);
  // s / (s + 1)^2: t e^-t, back to 0, its peak 1/e at t = 1.
  const StateSpace washout{fromRows(2, 2, {0, 1, -1, -2}), fromRows(2, 1, {0, 1}),
                           fromRows(1, 2, {0, 1}), fromRows(1, 1, {0})};
  infos = stepInfo(washout);
  ASSERT_TRUE(infos.ok()) << infos.error();
  const StepInfo& back = (*infos)[0];
  EXPECT_EQ(*back.finalValue.value, 0.0);
  EXPECT_NEAR(*back.peak.value, std::exp(-1.0), 1e-14);
  // The curve is flat at its peak, so a small error in t alters the height only to second order;
  // the height can be held far tighter than the time.
  EXPECT_NEAR(*back.peakTime.value, 1.0, 1e-9);
  // These three are defined as shares of the final value, which means nothing when it is 0.
  for (const StepFigure* none : {&back.riseTime, &back.settlingTime, &back.overshoot}) {
    EXPECT_FALSE(none->value);
    EXPECT_EQ(none->reason, "the final value is 0");
  }
}

TEST(StepInfo, GivesReasonsWhereThereIsNoFinalValue) {
  struct Case {
    double pole;
    const char* reason;
    bool peakInfinite;
  };
  const Case cases[] = {{1.0, "unstable", true},
                        {0.0, "no final value: a pole on the imaginary axis", false}};
  // The responses are e^t - 1 for the pole at 1 and t for the pole at 0. Neither settles, so both
  // lack a final value and have an infinite settling time.
  for (const Case& c : cases) {
    const StateSpace system{fromRows(1, 1, {c.pole}), fromRows(1, 1, {1}), fromRows(1, 1, {1}),
                            fromRows(1, 1, {0})};
    Result<std::vector<StepInfo>> infos = stepInfo(system);
    ASSERT_TRUE(infos.ok()) << infos.error();
    const StepInfo& info = (*infos)[0];
    EXPECT_FALSE(info.finalValue.value);
    EXPECT_EQ(info.finalValue.reason, c.reason);
    EXPECT_TRUE(info.settlingTime.infinite);
    EXPECT_EQ(info.peak.infinite, c.peakInfinite);
  }
}

TEST(StepInfo, TakesAGainWithoutStatesAsSettledAtOnce) {
  // The empty matrices still carry the sizes for one input and one output: b has 1 column and c
  // has 1 row.
  const StateSpace gain{Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 1), Eigen::MatrixXd(1, 0),
                        fromRows(1, 1, {-3})};
  Result<std::vector<StepInfo>> infos = stepInfo(gain);
  ASSERT_TRUE(infos.ok()) << infos.error();
  const StepInfo& info = (*infos)[0];
  EXPECT_EQ(*info.finalValue.value, -3.0);
  EXPECT_EQ(*info.riseTime.value, 0.0);
  EXPECT_EQ(*info.settlingTime.value, 0.0);
  // The peak keeps its sign: the largest |y| is 3, the figure is -3.
  EXPECT_EQ(*info.peak.value, -3.0);
  EXPECT_EQ(*info.peakTime.value, 0.0);
}

TEST(StepInfo, ListsChannelsByInputThenOutput) {
  // Two outputs of one input: 1/(s+1) and 3/(s+1) read off one state.
  const StateSpace system{fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(2, 1, {1, 3}),
                          fromRows(2, 1, {0, 0})};
  Result<std::vector<StepInfo>> infos = stepInfo(system);
  ASSERT_TRUE(infos.ok()) << infos.error();
  ASSERT_EQ(infos->size(), 2u);
  // Output 1 of input 0 is at 0 * 2 + 1 = 1, the channel with gain 3.
  EXPECT_NEAR(*(*infos)[1].finalValue.value, 3.0, 1e-14);
}

}  // namespace
