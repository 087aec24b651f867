#include "analysis/zpk.h"

#include <gtest/gtest.h>

#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <random>

#include "analysis/eigenvalues.h"
#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

using C = std::complex<double>;

// Agreement asked of a well-conditioned system, relative to the response.
constexpr double kRelTol = 1e-8;
// Roots of small integer systems come out this close.
constexpr double kRootTol = 1e-10;

StateSpace system(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, const Eigen::MatrixXd& c,
                  const Eigen::MatrixXd& d) {
  return {a, b, c, d};
}

// c (sI - a)^-1 b + d, straight from the matrices.
Eigen::MatrixXcd direct(const StateSpace& s, C at) {
  const Eigen::Index n = s.a.rows();
  Eigen::MatrixXcd shifted = at * Eigen::MatrixXcd::Identity(n, n) - s.a.cast<C>();
  Eigen::MatrixXcd value = s.d.cast<C>();
  if (n > 0) value += s.c.cast<C>() * shifted.fullPivLu().solve(s.b.cast<C>());
  return value;
}

void expectRoots(std::vector<C> got, std::vector<C> want) {
  ASSERT_EQ(got.size(), want.size());
  auto order = [](const C& x, const C& y) {
    return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag();
  };
  std::sort(got.begin(), got.end(), order);
  std::sort(want.begin(), want.end(), order);
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(std::abs(got[k] - want[k]), 0.0, kRootTol);
}

TEST(Zpk, UnityFeedbackAroundOneOverSPlusOne) {
  Result<ZpkMatrix> zpk = minimalZpk(
      system(fromRows(1, 1, {-2}), fromRows(1, 1, {1}), fromRows(1, 1, {1}), fromRows(1, 1, {0})));
  ASSERT_TRUE(zpk.ok()) << zpk.error();
  ASSERT_EQ(zpk->channels.size(), 1u);
  EXPECT_DOUBLE_EQ(zpk->channel(0, 0).gain, 1.0);
  EXPECT_TRUE(zpk->channel(0, 0).zeros.empty());
  expectRoots(zpk->channel(0, 0).poles, {-2.0});
  EXPECT_DOUBLE_EQ(dcGain(zpk->channel(0, 0)), 0.5);
}

TEST(Zpk, CancelsWhatTheChannelCannotSee) {
  // Two modes, -1 and -3; the output sees only the first: 1/(s + 1).
  Result<ZpkMatrix> zpk = minimalZpk(system(fromRows(2, 2, {-1, 0, 0, -3}), fromRows(2, 1, {1, 1}),
                                            fromRows(1, 2, {1, 0}), fromRows(1, 1, {0})));
  ASSERT_TRUE(zpk.ok());
  expectRoots(zpk->channel(0, 0).poles, {-1.0});
  EXPECT_TRUE(zpk->channel(0, 0).zeros.empty());
  // (s + 1)/((s + 1)(s + 2)) in controllable canonical form: the pole -1 is unobservable.
  zpk = minimalZpk(system(fromRows(2, 2, {0, 1, -2, -3}), fromRows(2, 1, {0, 1}),
                          fromRows(1, 2, {1, 1}), fromRows(1, 1, {0})));
  expectRoots(zpk->channel(0, 0).poles, {-2.0});
  EXPECT_TRUE(zpk->channel(0, 0).zeros.empty());
  EXPECT_NEAR(zpk->channel(0, 0).gain, 1.0, kRootTol);
}

TEST(Zpk, FeedthroughGivesZerosAndTheGain) {
  // (s + 2)/(s + 4) = 1 - 2/(s + 4).
  Result<ZpkMatrix> zpk = minimalZpk(
      system(fromRows(1, 1, {-4}), fromRows(1, 1, {1}), fromRows(1, 1, {-2}), fromRows(1, 1, {1})));
  expectRoots(zpk->channel(0, 0).zeros, {-2.0});
  expectRoots(zpk->channel(0, 0).poles, {-4.0});
  EXPECT_DOUBLE_EQ(zpk->channel(0, 0).gain, 1.0);
}

TEST(Zpk, AChannelWhoseStatesAllCancelIsItsFeedthrough) {
  // Output 1 sees no state, output 2 sees it; input 2 reaches no state.
  Result<ZpkMatrix> zpk =
      minimalZpk(system(fromRows(1, 1, {-1}), fromRows(1, 2, {1, 0}), fromRows(2, 1, {0, 3}),
                        fromRows(2, 2, {0.5, -2, 0, 7})));
  ASSERT_TRUE(zpk.ok());
  EXPECT_EQ(zpk->channel(0, 0).gain, 0.5);
  EXPECT_TRUE(zpk->channel(0, 0).poles.empty());
  EXPECT_EQ(zpk->channel(0, 1).gain, -2.0);
  EXPECT_EQ(zpk->channel(1, 1).gain, 7.0);
  EXPECT_TRUE(zpk->channel(1, 1).poles.empty());
  // 3/(s + 1) from input 1 to output 2.
  EXPECT_NEAR(zpk->channel(1, 0).gain, 3.0, kRootTol);
  expectRoots(zpk->channel(1, 0).poles, {-1.0});
}

TEST(Zpk, WithoutStatesEveryChannelIsAGain) {
  Result<ZpkMatrix> zpk =
      minimalZpk(system(Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 2), Eigen::MatrixXd(3, 0),
                        fromRows(3, 2, {1, 0, 1, -1, 0, 1})));
  ASSERT_TRUE(zpk.ok());
  ASSERT_EQ(zpk->channels.size(), 6u);
  EXPECT_EQ(zpk->channel(1, 1).gain, -1.0);
  EXPECT_EQ(zpk->channel(2, 0).gain, 0.0);
  EXPECT_EQ(zpk->channel(2, 1).gain, 1.0);
}

TEST(Zpk, AnIntegratorMakesTheDcGainInfinite) {
  Result<ZpkMatrix> zpk = minimalZpk(
      system(fromRows(1, 1, {0}), fromRows(1, 1, {1}), fromRows(1, 1, {2}), fromRows(1, 1, {0})));
  EXPECT_TRUE(std::isinf(dcGain(zpk->channel(0, 0))));
  EXPECT_EQ(zpk->channel(0, 0).at(C(0, 1)), C(0, -2));
}

TEST(Zpk, ComplexPoles) {
  // 5/(s^2 + 2s + 5): poles -1 +- 2j.
  Result<ZpkMatrix> zpk = minimalZpk(system(fromRows(2, 2, {0, 1, -5, -2}), fromRows(2, 1, {0, 1}),
                                            fromRows(1, 2, {5, 0}), fromRows(1, 1, {0})));
  expectRoots(zpk->channel(0, 0).poles, {C(-1, 2), C(-1, -2)});
  EXPECT_NEAR(dcGain(zpk->channel(0, 0)), 1.0, kRootTol);
}

TEST(Zpk, AFeedthroughLeftByRoundingIsNone) {
  // 1/((s + 1)(s + 2)) with a d that a solve left behind: no zeros, not two at 1e8.
  StateSpace s = system(fromRows(2, 2, {0, 1, -2, -3}), fromRows(2, 1, {0, 1}),
                        fromRows(1, 2, {1, 0}), fromRows(1, 1, {1e-17}));
  Result<ZpkMatrix> zpk = minimalZpk(s);
  EXPECT_TRUE(zpk->channel(0, 0).zeros.empty());
  expectRoots(zpk->channel(0, 0).poles, {-1.0, -2.0});
  // A real feedthrough, however small against c b, stays: (1e-9 s^2 + ...)/(...).
  s.d(0, 0) = 1e-9;
  EXPECT_EQ(minimalZpk(s)->channel(0, 0).zeros.size(), 2u);
}

TEST(Zpk, KeepsALargeZeroThatIsReal) {
  // (1e-6 s + 1)/(s + 1)^2: a zero at -1e6.
  Result<ZpkMatrix> zpk = minimalZpk(system(fromRows(2, 2, {0, 1, -1, -2}), fromRows(2, 1, {0, 1}),
                                            fromRows(1, 2, {1, 1e-6}), fromRows(1, 1, {0})));
  ASSERT_EQ(zpk->channel(0, 0).zeros.size(), 1u);
  EXPECT_NEAR(zpk->channel(0, 0).zeros[0].real(), -1e6, 1e-3);
  EXPECT_NEAR(zpk->channel(0, 0).gain, 1e-6, 1e-15);
}

// Random stable systems of up to 6 states, 3 inputs and 3 outputs, half of
// them with states scaled by up to 10^6 against each other: every channel
// agrees with the matrices at a few points of the complex plane.
TEST(Zpk, AgreesWithTheMatricesOnRandomSystems) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  const C points[] = {{0.3, 0.7}, {-0.45, 2.1}, {1.9, -0.25}, {0.0, 4.3}};
  for (int trial = 0; trial < 200; ++trial) {
    const int n = trial % 7, mIn = 1 + trial % 3, p = 1 + (trial / 3) % 3;
    auto fill = [&](int r, int c) {
      Eigen::MatrixXd x(r, c);
      for (Eigen::Index k = 0; k < x.size(); ++k) x.data()[k] = value(random);
      return x;
    };
    StateSpace s = system(fill(n, n) - 3.0 * Eigen::MatrixXd::Identity(n, n), fill(n, mIn),
                          fill(p, n), trial % 2 ? fill(p, mIn) : Eigen::MatrixXd::Zero(p, mIn));
    if (trial % 4 >= 2) {
      // x -> T x with T = diag(10^k), k in [-3, 3]: the same transfer functions.
      Eigen::VectorXd t(n);
      for (int k = 0; k < n; ++k) t(k) = std::pow(10.0, 1.5 * value(random));
      s.a = t.asDiagonal() * s.a * t.cwiseInverse().asDiagonal();
      s.b = t.asDiagonal() * s.b;
      s.c = s.c * t.cwiseInverse().asDiagonal();
    }
    Result<ZpkMatrix> zpk = minimalZpk(s);
    ASSERT_TRUE(zpk.ok()) << zpk.error();
    for (const C& at : points) {
      Eigen::MatrixXcd want = direct(s, at);
      const double scale = std::max(want.cwiseAbs().maxCoeff(), 1e-3);
      for (int i = 0; i < p; ++i)
        for (int j = 0; j < mIn; ++j)
          EXPECT_LE(std::abs(zpk->channel(i, j).at(at) - want(i, j)), kRelTol * scale)
              << "trial " << trial << " channel " << i << "," << j << " at " << at;
    }
  }
}

// The open loop of two integrators (G3.x1, G1.x1) with a zero at -0.555
// (1 + 1.80085 s) and poles at -0.43 and -0.503 beside them, as the
// converter writes it for G1 G2 G3 H in series.
StateSpace twoIntegratorsInALoop() {
  const Eigen::MatrixXd a = fromRows(9, 9,
                                     {0.0,
                                      1.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,  //
                                      0.0,
                                      -0.4298468455689238,
                                      -1.8269479584424069,
                                      -3.290059230961009,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,  //
                                      0.0,
                                      0.0,
                                      0.0,
                                      1.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,  //
                                      0.0,
                                      0.0,
                                      0.9117743274868517,
                                      1.3083660723722288,
                                      0.0,
                                      0.0,
                                      -0.41391479403105264,
                                      -0.4023553955781474,
                                      0.0,  //
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      1.0,
                                      0.0,
                                      0.0,
                                      0.0,  //
                                      -867.9497025219525,
                                      -715.1629767560125,
                                      156.10003874236676,
                                      281.1127547691912,
                                      -93.98623862249998,
                                      -22.322125517999996,
                                      0.0,
                                      0.0,
                                      0.0,  //
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      1.0,
                                      0.0,  //
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      1.0,  //
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      0.0,
                                      -17.245312277,
                                      -7.71146});
  Eigen::MatrixXd b = Eigen::MatrixXd::Zero(9, 1);
  b(8, 0) = 1.0;
  const Eigen::MatrixXd c =
      fromRows(1, 9,
               {3966.8078844301294, 3268.523655927539, -713.4271290650136, -1284.7752453767296,
                416.76088939279697, 86.96169761262573, 0.0, 0.0, 0.0});
  return system(a, b, c, Eigen::MatrixXd::Zero(1, 1));
}

// 1 / ((s + 1) (s + 2) ... (s + 50)) in controllable canonical form: its last
// row holds 50! = 3e64, and rounding scatters its eigenvalues by 1e3.
StateSpace fiftyRealPoles() {
  std::vector<double> coefficients = {1.0};  // highest power first
  for (int k = 1; k <= 50; ++k) {
    coefficients.push_back(0.0);
    for (size_t i = coefficients.size() - 1; i > 0; --i) coefficients[i] += k * coefficients[i - 1];
  }
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(50, 50), b = Eigen::MatrixXd::Zero(50, 1);
  for (int k = 0; k + 1 < 50; ++k) a(k, k + 1) = 1.0;
  for (int k = 0; k < 50; ++k) a(49, k) = -coefficients[50 - k];
  b(49, 0) = 1.0;
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(1, 50);
  c(0, 0) = 1.0;
  return system(a, b, c, Eigen::MatrixXd::Zero(1, 1));
}

// Whether some root of `roots` lies within `tol` of `r`.
bool hasRoot(const std::vector<C>& roots, C r, double tol) {
  return std::any_of(roots.begin(), roots.end(),
                     [&](const C& x) { return std::abs(x - r) <= tol; });
}

TEST(Zpk, AMultipleRootTakesInNoRootBesideIt) {
  // A double pole at 0 bounded as if it could have the order's
  // multiplicity (an error of 0.9) cancelled the zero at -0.555 and merged
  // the poles at -0.43 and -0.50 with itself.
  struct Case {
    const char* name;
    StateSpace system;
    std::vector<C> zeros, poles;
    double multipleTol;  // how close the members of a multiple root come
  };
  const std::vector<Case> cases = {
      {"two integrators in a loop",
       twoIntegratorsInALoop(),
       {-1.0 / 1.80085, -1.0 / 0.972073, -1.0 / 0.731754, C(-1.64732, 0.289858),
        C(-1.64732, -0.289858), -7.43332},
       {0.0, 0.0, -1.0 / 2.32641, -1.0 / 1.98695, 1.81165, C(-3.85573, 1.54229),
        C(-3.85573, -1.54229), -5.6308653585597, -16.691260159440287},
       1e-6},
      {"(s + 0.555) / (s^2 (s + 0.5)) in canonical form",
       system(fromRows(3, 3, {0, 1, 0, 0, 0, 1, 0, 0, -0.5}), fromRows(3, 1, {0, 0, 1}),
              fromRows(1, 3, {0.555, 1.0, 0}), fromRows(1, 1, {0})),
       {-0.555},
       {0.0, 0.0, -0.5},
       1e-6},
  };
  for (const Case& c : cases) {
    Result<ZpkMatrix> zpk = minimalZpk(c.system);
    ASSERT_TRUE(zpk.ok()) << c.name << ": " << zpk.error();
    const Zpk& form = zpk->channel(0, 0);
    EXPECT_EQ(form.zeros.size(), c.zeros.size()) << c.name;
    EXPECT_EQ(form.poles.size(), c.poles.size()) << c.name;
    for (const C& z : c.zeros)
      EXPECT_TRUE(hasRoot(form.zeros, z, 1e-9)) << c.name << ": zero " << z;
    for (const C& p : c.poles) {
      const bool multiple = std::count(c.poles.begin(), c.poles.end(), p) > 1;
      EXPECT_TRUE(hasRoot(form.poles, p, multiple ? c.multipleTol : 1e-9))
          << c.name << ": pole " << p;
    }
    for (double w : {0.003, 0.3, 3.0, 30.0}) {
      const C want = direct(c.system, C(0.0, w))(0, 0);
      EXPECT_LE(std::abs(form.at(C(0.0, w)) - want), kRelTol * std::abs(want))
          << c.name << " at " << w;
    }
    EXPECT_EQ(zpk->departures[0], "") << c.name;
  }
}

TEST(Zpk, AShownFormThatIsNotTheChannelSaysWhere) {
  // The form as it is to be shown is compared with the channel's response:
  // merged by errors of 1e3, the 50 scattered poles of the companion form
  // make 1/(s + 25.5)^50, off by 1e100 at 0.01 rad/s.
  const ShownForm merged = [](Zpk& form, const RootErrors& errors) {
    mergeMultipleRoots(form.poles, errors.poles);
  };
  const ShownForm oneMoved = [](Zpk& form, const RootErrors&) { form.poles.back() *= 1.01; };
  struct Case {
    const char* name;
    StateSpace system;
    ShownForm shown;
    bool departs;
  };
  const std::vector<Case> cases = {
      {"fifty real poles as computed", fiftyRealPoles(), {}, false},
      {"fifty real poles merged", fiftyRealPoles(), merged, true},
      {"two integrators in a loop merged", twoIntegratorsInALoop(), merged, false},
      {"two integrators in a loop, one pole moved", twoIntegratorsInALoop(), oneMoved, true},
  };
  for (const Case& c : cases) {
    Result<ZpkMatrix> zpk = minimalZpk(c.system, c.shown);
    ASSERT_TRUE(zpk.ok()) << c.name << ": " << zpk.error();
    const std::string& departure = zpk->departures[0];
    EXPECT_EQ(departure.find("the form cannot be vouched for") != std::string::npos, c.departs)
        << c.name << ": " << departure;
  }
}

}  // namespace
