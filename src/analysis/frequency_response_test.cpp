#include "analysis/frequency_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

// TB05AD's result for these small systems is exact to a few rounding errors.
constexpr double kDbTolerance = 1e-10;
constexpr double kDegreeTolerance = 1e-9;

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

double db(Complex g) { return 20 * std::log10(std::abs(g)); }

// SISO systems against their transfer functions, the phase unwrapped from
// its value at the lowest frequency.
TEST(FrequencyResponse, MatchesTransferFunctionsAndUnwrapsThePhase) {
  struct Case {
    const char* name;
    StateSpace sys;
    std::function<Complex(Complex)> g;
    double lowPhase, highPhase;  // unwrapped, at the ends of 0.01 ... 100 rad/s
  };
  const Case cases[] = {
      {"1/(s+1)",
       {fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {0})},
       [](Complex s) { return 1.0 / (s + 1.0); },
       -0.573,
       -89.43},
      {"1/s^3: past -180 without a jump",
       {fromRows(3, 3, {0, 1, 0, 0, 0, 1, 0, 0, 0}), fromRows(3, 1, {0, 0, 1}),
        fromRows(1, 3, {1, 0, 0}), fromRows(1, 1, {0})},
       [](Complex s) { return 1.0 / (s * s * s); },
       90,
       90},
      // 1/(s+1)^4: from 0 down to nearly -360, through -180 without a jump.
      {"1/(s+1)^4",
       {fromRows(4, 4, {-1, 1, 0, 0, 0, -1, 1, 0, 0, 0, -1, 1, 0, 0, 0, -1}),
        fromRows(4, 1, {0, 0, 0, 1}), fromRows(1, 4, {1, 0, 0, 0}), fromRows(1, 1, {0})},
       [](Complex s) { return 1.0 / std::pow(s + 1.0, 4); },
       -2.29,
       -357.7},
      {"(s+2)/(s+1) with d",
       {fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {1})},
       [](Complex s) { return (s + 2.0) / (s + 1.0); },
       -0.286,
       -0.573},
  };
  Eigen::VectorXd w = logSpaced(0.01, 100, 301);
  for (const Case& c : cases) {
    FrequencyResponse r = frequencyResponse(c.sys, w);
    ASSERT_EQ(r.magnitudeDb.cols(), 1) << c.name;
    for (int k = 0; k < w.size(); ++k) {
      Complex g = c.g(Complex(0, w(k)));
      EXPECT_NEAR(r.magnitudeDb(k, 0), db(g), kDbTolerance) << c.name << " at " << w(k);
      double wrapped = std::remainder(r.phaseDeg(k, 0) - std::arg(g) * 180 / kPi, 360.0);
      EXPECT_NEAR(wrapped, 0, kDegreeTolerance) << c.name << " at " << w(k);
      if (k > 0) {
        EXPECT_LT(std::fabs(r.phaseDeg(k, 0) - r.phaseDeg(k - 1, 0)), 180) << c.name;
      }
    }
    EXPECT_NEAR(r.phaseDeg(0, 0), c.lowPhase, 0.01) << c.name;
    EXPECT_NEAR(r.phaseDeg(w.size() - 1, 0), c.highPhase, 0.01) << c.name;
  }
}

TEST(FrequencyResponse, OrdersTheColumnsByInputThenOutputAndMarksPolesAndZeros) {
  // y1 = x1, y2 = 2 u2; input 1 drives x1 (a pole at -1), input 2 an undamped
  // pair at +-2j that no output sees: y1/u1 = 1/(s + 1), y2/u2 = 2 and the
  // other two channels exactly 0.
  StateSpace sys{fromRows(3, 3, {-1, 0, 0, 0, 0, 1, 0, -4, 0}), fromRows(3, 2, {1, 0, 0, 1, 0, 0}),
                 fromRows(2, 3, {1, 0, 0, 0, 0, 0}), fromRows(2, 2, {0, 0, 0, 2})};
  Eigen::VectorXd w(2);
  w << 1, 2;  // 2 rad/s is on the undamped pair
  FrequencyResponse r = frequencyResponse(sys, w);
  ASSERT_EQ(r.magnitudeDb.cols(), 4);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_NEAR(r.magnitudeDb(0, 0), db(1.0 / Complex(1, 1)), kDbTolerance);  // y1/u1
  EXPECT_NEAR(r.phaseDeg(0, 0), -45, kDegreeTolerance);
  EXPECT_NEAR(r.magnitudeDb(0, 3), db(2), kDbTolerance);  // y2/u2
  EXPECT_NEAR(r.phaseDeg(0, 3), 0, kDegreeTolerance);
  for (int row = 0; row < 2; ++row) {
    // Exactly 0, not rounding noise, at every frequency.
    for (int column : {1, 2}) {
      EXPECT_EQ(r.magnitudeDb(row, column), -inf) << row << ", " << column;
      EXPECT_TRUE(std::isnan(r.phaseDeg(row, column)));
    }
  }
  // On a pole of a the solve fails for every channel that is not exactly 0.
  for (int column : {0, 3}) {
    EXPECT_EQ(r.magnitudeDb(1, column), inf);
    EXPECT_TRUE(std::isnan(r.phaseDeg(1, column)));
  }
}

// Past 100 states the Hessenberg method takes over: 101 first-order lags in
// parallel, sum_k (k/101) / (s + k/10), with an undamped pair at +-2j that no
// output sees; vouched for like any other.
TEST(FrequencyResponse, LargeSystemsAgreeWithTheirPartialFractions) {
  const int n = 103;
  StateSpace sys{Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, 1),
                 Eigen::MatrixXd::Zero(1, n), fromRows(1, 1, {0.5})};
  for (int k = 0; k < 101; ++k) {
    sys.a(k, k) = -(k + 1) / 10.0;
    sys.b(k, 0) = 1;
    sys.c(0, k) = (k + 1) / 101.0;
  }
  sys.a(101, 102) = 1;
  sys.a(102, 101) = -4;
  sys.b(102, 0) = 1;
  Eigen::VectorXd w = logSpaced(0.01, 100, 41);
  FrequencyResponse r = frequencyResponse(sys, w);
  Result<FrequencyResponse> vouched = vouchedFrequencyResponse(sys, w);
  ASSERT_TRUE(vouched.ok()) << vouched.error();
  EXPECT_EQ(vouched->magnitudeDb, r.magnitudeDb);
  for (int k = 0; k < w.size(); ++k) {
    Complex g = 0.5, s(0, w(k));
    for (int i = 0; i < 101; ++i) g += ((i + 1) / 101.0) / (s + (i + 1) / 10.0);
    EXPECT_NEAR(r.magnitudeDb(k, 0), db(g), kDbTolerance) << w(k);
    EXPECT_NEAR(std::remainder(r.phaseDeg(k, 0) - std::arg(g) * 180 / kPi, 360.0), 0,
                kDegreeTolerance)
        << w(k);
  }
}

TEST(FrequencyResponse, AStatelessSystemIsItsFeedthrough) {
  StateSpace sys{Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 1), Eigen::MatrixXd(1, 0),
                 fromRows(1, 1, {-10})};
  FrequencyResponse r = frequencyResponse(sys, logSpaced(1, 10, 3));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r.magnitudeDb(k, 0), 20, kDbTolerance);
    EXPECT_NEAR(std::fabs(r.phaseDeg(k, 0)), 180, kDegreeTolerance);
  }
}

// The controllable canonical form of num/den, den monic and both highest
// power first, num of lower degree.
StateSpace companion(const std::vector<double>& num, const std::vector<double>& den) {
  const int n = static_cast<int>(den.size()) - 1;
  StateSpace s{Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, 1),
               Eigen::MatrixXd::Zero(1, n), Eigen::MatrixXd::Zero(1, 1)};
  for (int k = 0; k + 1 < n; ++k) s.a(k, k + 1) = 1.0;
  for (int k = 0; k < n; ++k) s.a(n - 1, k) = -den[n - k];
  s.b(n - 1, 0) = 1.0;
  for (size_t k = 0; k < num.size(); ++k) s.c(0, k) = num[num.size() - 1 - k];
  return s;
}

// (s^2 + 1400 s + 1e6)^3 expanded: three filter stages of 1000 rad/s.
const std::vector<double> kThreeStages = {1, 4200, 8.88e6, 1.1144e10, 8.88e12, 4.2e15, 1e18};

Complex threeStages(Complex s) { return 1e18 / std::pow(s * s + 1400.0 * s + 1e6, 3); }

// Far down the slope of the sixth-order low-pass, where the companion form
// holds 1e18: -360 dB and -179.76 degrees at 1e6 rad/s, not a rounding floor.
TEST(VouchedFrequencyResponse, FarDownTheSlopeOfAStiffLowPass) {
  const StateSpace s = companion({1e18}, kThreeStages);
  Eigen::VectorXd w(5);
  w << 10, 1e3, 1e5, 1e6, 1e7;
  Result<FrequencyResponse> r = vouchedFrequencyResponse(s, w);
  ASSERT_TRUE(r.ok()) << r.error();
  for (int k = 0; k < w.size(); ++k) {
    const Complex g = threeStages(Complex(0, w(k)));
    EXPECT_NEAR(r->magnitudeDb(k, 0), db(g), 1e-6) << w(k);
    EXPECT_NEAR(std::remainder(r->phaseDeg(k, 0) - std::arg(g) * 180 / kPi, 360.0), 0, 1e-6)
        << w(k);
  }
  EXPECT_NEAR(r->magnitudeDb(3, 0), -360.0, 1e-4);
  EXPECT_NEAR(std::remainder(r->phaseDeg(3, 0), 360.0), -179.759, 1e-3);
  // Unchecked, the samples are the same.
  FrequencyResponse unchecked = frequencyResponse(s, w);
  EXPECT_EQ(unchecked.magnitudeDb, r->magnitudeDb);
}

// Samples that cannot be vouched for: on an undamped pole, and right on a
// zero of the imaginary axis, where the response is lost in rounding; the
// message names the channel and the frequency.
TEST(VouchedFrequencyResponse, RefusesWhatItCannotVouchFor) {
  struct Case {
    const char* name;
    StateSpace system;
    double w;
    const char* message;
  };
  const Case cases[] = {
      {"undamped pair at 2 rad/s", companion({4}, {1, 0, 4}), 2.0,
       "cannot vouch for Y/U at w = 2 rad/s: it is not finite (a pole on the imaginary axis)"},
      {"zeros at +-0.37j behind fast stages",
       companion({1, 0, 0.1369}, {1, 2799.95, 3959860, 2799802000, 999860000000, -5e10}), 0.37,
       "cannot vouch for Y/U at w = 0.37 rad/s: two evaluations disagree"},
  };
  for (const Case& c : cases) {
    Eigen::VectorXd w(3);
    w << 0.1, c.w, 10;
    Result<FrequencyResponse> r = vouchedFrequencyResponse(c.system, w, {"Y/U"});
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().rfind(c.message, 0), 0u) << c.name << ": " << r.error();
    // Beside it every sample is vouched for.
    Eigen::VectorXd beside(2);
    beside << 0.1, 10;
    EXPECT_TRUE(vouchedFrequencyResponse(c.system, beside).ok()) << c.name;
  }
}

// A channel that is exactly 0 is vouched for as -inf dB; the others agree
// with their transfer functions, the default names in the order of the
// columns.
TEST(VouchedFrequencyResponse, ExactZerosAndTheOrderOfTheChannels) {
  // y1 = x1 with x1' = -x1 + u1; y2 = 2 u2; u2 never reaches y1, u1 never y2.
  StateSpace sys{fromRows(1, 1, {-1}), fromRows(1, 2, {1, 0}), fromRows(2, 1, {1, 0}),
                 fromRows(2, 2, {0, 0, 0, 2})};
  Result<FrequencyResponse> r = vouchedFrequencyResponse(sys, logSpaced(0.1, 10, 5));
  ASSERT_TRUE(r.ok()) << r.error();
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(r->magnitudeDb(k, 0), db(1.0 / Complex(1, r->w(k))), kDbTolerance);
    EXPECT_EQ(r->magnitudeDb(k, 1), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(r->magnitudeDb(k, 2), -std::numeric_limits<double>::infinity());
    EXPECT_NEAR(r->magnitudeDb(k, 3), db(2), kDbTolerance);
  }
  // An undamped pair that only input 2 drives, seen by output 1: y1/u2.
  StateSpace pair{fromRows(2, 2, {0, 1, -4, 0}), fromRows(2, 2, {0, 0, 0, 1}),
                  fromRows(1, 2, {1, 0}), fromRows(1, 2, {0, 0})};
  Eigen::VectorXd w(1);
  w << 2;
  EXPECT_EQ(vouchedFrequencyResponse(pair, w).error(),
            "cannot vouch for y1/u2 at w = 2 rad/s: it is not finite (a pole on the imaginary "
            "axis)");
}

TEST(LogSpaced, EndsExactlyAndStepsEvenlyInDecades) {
  Eigen::VectorXd w = logSpaced(0.01, 1000, 6);
  const double expected[] = {0.01, 0.1, 1, 10, 100, 1000};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(w(k), expected[k], 1e-15 * expected[k]);
  EXPECT_EQ(w(0), 0.01);
  EXPECT_EQ(w(5), 1000);
}

TEST(UnwrapDegrees, RemovesJumpsAndStepsOverGaps) {
  Eigen::VectorXd phase(7);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  phase << 170, -170, nan, 160, 20, -100, 170;
  unwrapDegrees(phase);
  const double expected[] = {170, 190, nan, 160, 20, -100, -190};
  for (int k = 0; k < 7; ++k) {
    if (std::isnan(expected[k])) {
      EXPECT_TRUE(std::isnan(phase(k)));
    } else {
      EXPECT_EQ(phase(k), expected[k]) << k;
    }
  }
}

}  // namespace
