#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

using C = std::complex<double>;
using Roots = std::vector<C>;

// The controllable canonical form of 1/den, den monic and highest power first.
StateSpace companion(const std::vector<double>& den) {
  const int n = static_cast<int>(den.size()) - 1;
  StateSpace s{Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, 1),
               Eigen::MatrixXd::Zero(1, n), Eigen::MatrixXd::Zero(1, 1)};
  for (int k = 0; k + 1 < n; ++k) s.a(k, k + 1) = 1.0;
  for (int k = 0; k < n; ++k) s.a(n - 1, k) = -den[n - k];
  s.b(n - 1, 0) = 1.0;
  s.c(0, 0) = 1.0;
  return s;
}

TEST(TidyRoots, RoundsPartsWithinEachRootsErrorAndSortsOutward) {
  Roots roots = {{-3, 0}, {1e-15, 10}, {1e-15, -10}, {-1, 2e-16}, {-1, 4}, {-1, -4}};
  tidyRoots(roots, {1e-12, 1e-12, 1e-12, 1e-12, 1e-12, 1e-12});
  EXPECT_EQ(roots, (Roots{{-1, 0}, {-3, 0}, {-1, 4}, {-1, -4}, {0, 10}, {0, -10}}));
  // Each by its own error: a tiny root keeps what its own error does not cover.
  roots = {{1e-20, 0}, {-1e-9, 0}, {2e-9, 3}, {2e-9, -3}};
  tidyRoots(roots, {1e-18, 1e-12, 1e-8, 1e-12});
  EXPECT_EQ(roots, (Roots{{0, 0}, {-1e-9, 0}, {0, 3}, {0, -3}})) << "a pair by the larger error";
  // A pair whose imaginary part is rounding becomes a double real root.
  roots = {{-2, 1e-9}, {-2, -1e-9}};
  tidyRoots(roots, {1e-8, 1e-8});
  EXPECT_EQ(roots, (Roots{{-2, 0}, {-2, 0}}));
}

TEST(TidyRoots, TheMembersOfAMultipleRootGoByTheirMeanAndPairsStayTogether) {
  // A double pair split by rounding, within the errors of its members, and a
  // simple root beside it that is not.
  Roots roots = {
      {-700.01, 714.15}, {-700.01, -714.15}, {-699.99, 714.13}, {-699.99, -714.13}, {-650, 0}};
  tidyRoots(roots, {0.05, 0.05, 0.05, 0.05, 0.05});
  ASSERT_EQ(roots.size(), 5u);
  EXPECT_EQ(roots[0], C(-650, 0));
  for (int k : {1, 3}) {
    EXPECT_NEAR(roots[k].real(), -700.0, 1e-12);
    EXPECT_NEAR(roots[k].imag(), 714.14, 1e-12);
    EXPECT_EQ(roots[k + 1], std::conj(roots[k])) << "each pair together";
  }
  EXPECT_EQ(roots[1], roots[3]);
  // Members farther apart than their errors stay apart.
  roots = {-1.0, -1.001};
  tidyRoots(roots, {1e-6, 1e-6});
  EXPECT_EQ(roots, (Roots{-1.0, -1.001}));
}

TEST(Analysis, ChannelsGoInputByInputAndCarryTheirDcGain) {
  // Input 1 reaches 1/s and 1/(s + 1); input 2 only the second, through 2.
  StateSpace s{fromRows(2, 2, {0, 0, 0, -1}), fromRows(2, 2, {1, 0, 1, 2}),
               fromRows(2, 2, {1, 0, 0, 1}), fromRows(2, 2, {0, 0, 0, 0})};
  Result<Analysis> analysis = analyse(s, true);
  ASSERT_TRUE(analysis.ok()) << analysis.error();
  ASSERT_EQ(analysis->channels.size(), 4u);
  const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(analysis->channels[k].output, order[k][0]);
    EXPECT_EQ(analysis->channels[k].input, order[k][1]);
  }
  EXPECT_TRUE(std::isinf(analysis->channels[0].dcGain));
  EXPECT_NEAR(analysis->channels[1].dcGain, 1.0, 1e-12);
  EXPECT_EQ(analysis->channels[2].dcGain, 0.0) << "no state of input 2 reaches output 1";
  EXPECT_NEAR(analysis->channels[3].dcGain, 2.0, 1e-12);
  EXPECT_EQ(analysis->eigenvalues, (Roots{0.0, -1.0}));
  EXPECT_EQ(analysis->verdict.stability, Stability::kMarginal);
  EXPECT_TRUE(analyse(s, false)->channels.empty());
}

TEST(Analysis, ZerosOnTheImaginaryAxisLieOnIt) {
  // (s^2 + 100)/(s^3 + 15 s^2 + 264 s + 1500): the notch's zeros are +-10j, exactly.
  StateSpace s = companion({1, 15, 264, 1500});
  s.c = fromRows(1, 3, {100, 0, 1});
  Result<Analysis> analysis = analyse(s, true);
  ASSERT_TRUE(analysis.ok());
  const Roots& zeros = analysis->channels[0].zpk.zeros;
  ASSERT_EQ(zeros.size(), 2u);
  EXPECT_EQ(zeros[0].real(), 0.0);
  EXPECT_EQ(zeros[1], std::conj(zeros[0]));
  EXPECT_NEAR(zeros[0].imag(), 10.0, 1e-9);
}

TEST(Analysis, StabilityOfRepeatedPolesOnTheAxis) {
  struct Case {
    std::vector<double> den;
    Stability stability;
  };
  const Case cases[] = {
      {{1, 3, 2}, Stability::kStable},          {{1, 0, 4}, Stability::kMarginal},  // +-2j
      {{1, 0, 8, 0, 16}, Stability::kUnstable},                                     // (s^2 + 4)^2
      {{1, 0, 0}, Stability::kUnstable},                                            // 1/s^2
      {{1, 1, 0}, Stability::kMarginal},                                            // 1/(s (s + 1))
      {{1, -1}, Stability::kUnstable},
  };
  for (const Case& c : cases) {
    Result<Analysis> analysis = analyse(companion(c.den), false);
    ASSERT_TRUE(analysis.ok());
    EXPECT_EQ(analysis->verdict.stability, c.stability) << c.den.size() - 1 << " states";
  }
}

// Three filter stages of 1000 rad/s, damping 0.7, as one block: the
// companion form holds 1e18, and the six poles near -700 +- 714j are there,
// the DC gain is 1 and the system is stable.
TEST(Analysis, ASixthOrderLowPass) {
  StateSpace s = companion({1, 4200, 8.88e6, 1.1144e10, 8.88e12, 4.2e15, 1e18});
  s.b(5, 0) = 1e18;
  Result<Analysis> analysis = analyse(s, true);
  ASSERT_TRUE(analysis.ok());
  ASSERT_EQ(analysis->eigenvalues.size(), 6u);
  for (const C& e : analysis->eigenvalues) {
    EXPECT_NEAR(e.real(), -700.0, 0.1) << e;
    EXPECT_NEAR(std::fabs(e.imag()), 714.143, 0.1) << e;
  }
  EXPECT_EQ(analysis->verdict.stability, Stability::kStable);
  const Channel& channel = analysis->channels[0];
  EXPECT_EQ(channel.zpk.poles.size(), 6u);
  EXPECT_TRUE(channel.zpk.zeros.empty());
  EXPECT_NEAR(channel.dcGain, 1.0, 1e-12);
  EXPECT_NEAR(channel.zpk.gain, 1e18, 1e6);
}

// An unstable plant pole of 0.05 behind the same filter stays unstable; with
// a zero pair at +-0.37j, the zeros lie on the axis and the channel is right
// next to them.
TEST(Analysis, AnUnstablePoleAndAZeroOnTheAxisBehindFastStages) {
  // (s^2 + 0.1369) / ((s^2 + 1400 s + 1e6)^2 (s - 0.05)).
  const std::vector<double> den = {1, 2799.95, 3959860, 2799802000, 999860000000, -5e10};
  StateSpace s = companion(den);
  s.b(4, 0) = 1.0;
  s.c.setZero();
  s.c(0, 0) = 0.1369;
  s.c(0, 2) = 1.0;
  Result<Analysis> analysis = analyse(s, true);
  ASSERT_TRUE(analysis.ok());
  EXPECT_EQ(analysis->verdict.stability, Stability::kUnstable);
  EXPECT_EQ(stabilityReason(analysis->verdict), "unstable: pole at +0.05");
  const Zpk& zpk = analysis->channels[0].zpk;
  ASSERT_EQ(zpk.zeros.size(), 2u);
  EXPECT_EQ(zpk.zeros[0].real(), 0.0);
  EXPECT_NEAR(zpk.zeros[0].imag(), 0.37, 1e-15);
  ASSERT_EQ(zpk.poles.size(), 5u);
  for (const C& at : {C(0, 0.3), C(0, 1), C(0, 1000)}) {
    const C stage = at * at + 1400.0 * at + 1e6;
    const C exact = (at * at + 0.1369) / (stage * stage * (at - 0.05));
    EXPECT_LE(std::abs(zpk.at(at) - exact), 1e-12 * std::abs(exact)) << at;
  }
}

TEST(Analysis, RefusesValuesThatAreNotFinite) {
  StateSpace s = companion({1, 2});
  s.b(0, 0) = std::numeric_limits<double>::infinity();
  EXPECT_EQ(analyse(s, true).error(), "the system holds values that are not finite");
}

}  // namespace
