/*
 * Checks the loop chart against a loop whose transfer function is known in closed form. The same
 * loop is written twice, as state equations for the code under test and as a formula for the
 * expected values, and its margins are entered by hand. Sampling, closing the loop and the margin
 * text are then tested separately.
 */
#include "plot/loop_chart.h"

#include <gtest/gtest.h>

#include <Eigen/LU>
#include <cmath>
#include <complex>

namespace {

using C = std::complex<double>;

// 1/(s (s + 1) (s + 2)) in companion form.
StateSpace textbookLoop() {
  StateSpace l;
  l.a = Eigen::MatrixXd::Zero(3, 3);
  // The denominator is s^3 + 3 s^2 + 2 s, whose coefficients appear negated, lowest power first,
  // in the last row.
  l.a << 0, 1, 0, 0, 0, 1, 0, -2, -3;
  l.b = Eigen::MatrixXd::Zero(3, 1);
  l.b(2, 0) = 1;
  l.c = Eigen::MatrixXd::Zero(1, 3);
  l.c(0, 0) = 1;
  l.d = Eigen::MatrixXd::Zero(1, 1);
  return l;
}

C textbookAt(C s) { return 1.0 / (s * (s + 1.0) * (s + 2.0)); }

C transferAt(const StateSpace& sys, int row, C s) {
  // Evaluates c (sI - a)^-1 b + d for one output row by solving a linear system; s must not be an
  // eigenvalue of a.
  const Eigen::MatrixXcd a = sys.a.cast<C>(), b = sys.b.cast<C>(), c = sys.c.cast<C>();
  const Eigen::MatrixXcd i = Eigen::MatrixXcd::Identity(a.rows(), a.cols());
  return (c.row(row) * (s * i - a).lu().solve(b))(0, 0) + sys.d(row, 0);
}

Margins textbookMargins() {
  Margins m;
  // At w = sqrt(2) the loop is exactly -1/6, so a gain of 6 brings it to -1.
  m.gain = {{std::sqrt(2.0), 6.0, 20 * std::log10(6.0)}};
  // The third number is the phase in radians over the frequency: 0.932 / 0.446, about 2.09.
  m.phase = {{0.446, 53.4, 53.4 * std::acos(-1.0) / 180 / 0.446}};
  m.smallestGain = 0;
  m.smallestPhase = 0;
  return m;
}

TEST(LoopChart, SamplesTheLoopOnTheBodeGridWithItsPoleAtTheOrigin) {
  Result<LoopChart> chart = loopChart(textbookLoop(), textbookMargins(), PlotRequest{});
  ASSERT_TRUE(chart.ok()) << chart.error();
  ASSERT_GT(chart->values.size(), 300u);
  for (size_t k = 0; k < chart->values.size(); ++k) {
    const double w = chart->response.w(static_cast<Eigen::Index>(k));
    const C exact = textbookAt(C(0, w));
    // The bound is relative, since the loop's size varies widely over the grid.
    EXPECT_LT(std::abs(chart->values[k] - exact), 1e-6 * std::abs(exact)) << w;
  }
  ASSERT_EQ(chart->poles.size(), 1u);
  EXPECT_EQ(chart->poles[0].w, 0);
  EXPECT_EQ(chart->poles[0].order, 1);
  // The phase on its track: from -90 down to -270, continuous.
  EXPECT_NEAR(chart->response.phaseDeg(0, 0), -90, 1);
  // The phase crosses -180 at the frequency of the gain margin; 1e-9 below lies outside the
  // samples.
  EXPECT_NEAR(phaseAt(chart->response, std::sqrt(2.0)), -180, 0.05);
  EXPECT_TRUE(std::isnan(phaseAt(chart->response, 1e-9)));
}

// S and T of the loop closed, against 1/(1 + L) and L/(1 + L), with and
// without a feedthrough.
TEST(LoopChart, ClosesTheLoopIntoSAndT) {
  StateSpace withD = textbookLoop();
  withD.d(0, 0) = 0.5;
  const struct {
    StateSpace loop;
    double d;
  } cases[] = {{textbookLoop(), 0.0}, {withD, 0.5}};
  for (const auto& c : cases) {
    Result<StateSpace> st = sensitivities(c.loop);
    ASSERT_TRUE(st.ok()) << st.error();
    ASSERT_EQ(st->outputs(), 2);
    // Points on and off the imaginary axis, none of them a pole of L at 0, -1 or -2.
    for (C s : {C(0, 0.3), C(0, 1.7), C(-0.5, 2), C(1, 0)}) {
      const C l = textbookAt(s) + c.d;
      EXPECT_LT(std::abs(transferAt(*st, 0, s) - 1.0 / (1.0 + l)), 1e-12) << s;
      EXPECT_LT(std::abs(transferAt(*st, 1, s) - l / (1.0 + l)), 1e-12) << s;
    }
  }
  // With d = -1, 1 + d is 0 and the loop cannot be closed.
  StateSpace minusOne = textbookLoop();
  minusOne.d(0, 0) = -1;
  EXPECT_FALSE(sensitivities(minusOne).ok());
}

TEST(LoopChart, TellsTheSmallestMarginsInALine) {
  Margins m = textbookMargins();
  EXPECT_EQ(marginsText(m),
            "gain margin 6 (15.6 dB) at 1.41 rad/s; phase margin 53.4° at 0.446 rad/s");
  // The -20 is not picked as smallest: the text follows the stored index, still 0, and just counts
  // the additions.
  m.phase.push_back({3, -20, std::nullopt});
  m.phase.push_back({5, 80, 0.1});
  EXPECT_EQ(marginsText(m),
            "gain margin 6 (15.6 dB) at 1.41 rad/s; phase margin 53.4° at 0.446 rad/s (2 others)");
  EXPECT_EQ(marginsText(Margins{}), "gain margin: none; phase margin: none");
}

}  // namespace
