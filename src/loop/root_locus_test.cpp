#include "loop/root_locus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testing/transfer_system.h"

namespace {

using Complex = std::complex<double>;
const double kInf = std::numeric_limits<double>::infinity();

using zorvante_testing::transferSystem;

struct TextbookLoop {
  std::string name;
  StateSpace loop;
  std::vector<AxisCrossing> crossings;
  std::vector<GainInterval> stable;
  std::vector<BreakPoint> breaks;
  std::optional<double> singular;
  double centroid;
  std::vector<double> angles;
};

// Each worked out by hand from the characteristic polynomial.
std::vector<TextbookLoop> textbookLoops() {
  const double r3 = 1.0 / std::sqrt(3.0);
  const double s1 = -1.0 + r3;  // where d/ds s(s+1)(s+2) = 0 between 0 and -1
  return {
      // k/(s(s+1)(s+2)): s^3 + 3s^2 + 2s + k, Routh: stable for 0 < k < 6,
      // where the poles are +-j sqrt 2.
      {"type one, third order",
       transferSystem(1, {1}, {0, 2, 3, 1}),
       {{6.0, std::sqrt(2.0)}},
       {{0.0, 6.0}},
       {{-(s1 * (s1 + 1) * (s1 + 2)), s1}},
       std::nullopt,
       -1.0,
       {60.0, 180.0, 300.0}},
      // k/(s(s+1)): s^2 + s + k, the poles meet at -1/2 for k = 1/4.
      {"type one, second order",
       transferSystem(1, {1}, {0, 1, 1}),
       {},
       {{0.0, kInf}},
       {{0.25, -0.5}},
       std::nullopt,
       -0.5,
       {90.0, 270.0}},
      // -0.5 (s+1)/(s+2): (1 - k/2) s + 2 - k/2; the pole leaves to -inf at
      // k = 2, is back from +inf and reaches 0 at k = 4.
      {"biproper",
       transferSystem(-0.5, {1, 1}, {2, 1}),
       {{4.0, 0.0}},
       {{0.0, 2.0}, {4.0, kInf}},
       {},
       2.0,
       0.0,
       {}},
      // Positive feedback, L = -1/((s+1)(s+2)): s^2 + 3s + 2 - k, the
      // 0-degree locus, stable while k < 2.
      {"positive feedback",
       transferSystem(-1, {1}, {2, 3, 1}),
       {{2.0, 0.0}},
       {{0.0, 2.0}},
       {},
       std::nullopt,
       -1.5,
       {0.0, 180.0}},
      // A static loop of positive feedback, L = -1/2: no pole at all, and
      // singular at k = 2.
      {"static", transferSystem(-0.5, {1}, {1}), {}, {{0.0, 2.0}, {2.0, kInf}}, {}, 2.0, 0.0, {}},
  };
}

TEST(RootLocus, TextbookLoopsFacts) {
  for (const TextbookLoop& t : textbookLoops()) {
    SCOPED_TRACE(t.name);
    Result<RootLocusFacts> facts = rootLocusFacts(t.loop);
    ASSERT_TRUE(facts.ok()) << facts.error();
    ASSERT_EQ(facts->crossings.size(), t.crossings.size());
    for (size_t k = 0; k < t.crossings.size(); ++k) {
      EXPECT_NEAR(facts->crossings[k].gain, t.crossings[k].gain, 1e-12 * t.crossings[k].gain);
      EXPECT_NEAR(facts->crossings[k].w, t.crossings[k].w, 1e-12);
    }
    ASSERT_EQ(facts->stable.size(), t.stable.size());
    for (size_t k = 0; k < t.stable.size(); ++k) {
      EXPECT_NEAR(facts->stable[k].low, t.stable[k].low, 1e-12 * t.stable[k].low);
      if (std::isinf(t.stable[k].high)) {
        EXPECT_TRUE(std::isinf(facts->stable[k].high));
      } else {
        EXPECT_NEAR(facts->stable[k].high, t.stable[k].high, 1e-12 * t.stable[k].high);
      }
    }
    ASSERT_EQ(facts->breaks.size(), t.breaks.size());
    for (size_t k = 0; k < t.breaks.size(); ++k) {
      EXPECT_NEAR(facts->breaks[k].gain, t.breaks[k].gain, 1e-9);
      EXPECT_LT(std::abs(facts->breaks[k].s - t.breaks[k].s), 1e-9);
    }
    EXPECT_EQ(facts->singularGain.has_value(), t.singular.has_value());
    if (t.singular) {
      EXPECT_NEAR(*facts->singularGain, *t.singular, 1e-15);
    }
    ASSERT_EQ(facts->asymptoteDegrees.size(), t.angles.size());
    for (size_t k = 0; k < t.angles.size(); ++k)
      EXPECT_NEAR(facts->asymptoteDegrees[k], t.angles[k], 1e-12);
    if (!t.angles.empty()) {
      EXPECT_NEAR(facts->centroid, t.centroid, 1e-12);
    }
  }
}

// 1 + k L(s) at a pole, against the size of its terms.
double residual(const Zpk& zpk, double k, Complex s) {
  const Complex l = zpk.at(s);
  return std::abs(1.0 + k * l) / (1.0 + std::abs(k * l));
}

TEST(RootLocus, BranchesAreRootsAndContinuous) {
  for (const TextbookLoop& t : textbookLoops()) {
    SCOPED_TRACE(t.name);
    Result<RootLocusFacts> facts = rootLocusFacts(t.loop);
    ASSERT_TRUE(facts.ok()) << facts.error();
    const LocusBox box = locusBox(*facts);
    const double high = defaultHighGain(*facts);
    Result<LocusBranches> branches = locusBranches(t.loop, *facts, box, 0.0, high);
    ASSERT_TRUE(branches.ok()) << branches.error();
    const LocusBranches& b = *branches;
    ASSERT_EQ(b.gains.size(), b.rows.size());
    EXPECT_EQ(b.gains.front(), 0.0);
    EXPECT_EQ(b.gains.back(), high);
    const double size = std::max(box.x1 - box.x0, box.y1 - box.y0);
    for (size_t i = 0; i < b.gains.size(); ++i) {
      ASSERT_EQ(b.rows[i].size(), static_cast<size_t>(t.loop.states()));
      if (t.singular) {
        EXPECT_NE(b.gains[i], *t.singular);
      }
      if (i > 0) {
        EXPECT_LT(b.gains[i - 1], b.gains[i]);
      }
      for (size_t j = 0; j < b.rows[i].size(); ++j) {
        const Complex s = b.rows[i][j];
        if (b.gains[i] > 0) {
          EXPECT_LT(residual(facts->zpk, b.gains[i], s), 1e-7) << s;
        }
        // Within the box each step is short: no branch jumps to another's place.
        if (i > 0 && std::abs(s) < size && std::abs(b.rows[i - 1][j]) < size) {
          EXPECT_LT(std::abs(s - b.rows[i - 1][j]), 0.02 * size) << b.gains[i];
        }
      }
    }
    // The gains of note are on the grid exactly.
    for (const AxisCrossing& c : facts->crossings)
      EXPECT_NE(std::find(b.gains.begin(), b.gains.end(), c.gain), b.gains.end());
    EXPECT_NE(std::find(b.gains.begin(), b.gains.end(), 1.0), b.gains.end());
  }
}

TEST(RootLocus, PolesAtTheCrossingAndTheBreakAway) {
  const StateSpace third = transferSystem(1, {1}, {0, 2, 3, 1});
  std::optional<std::vector<LocusPole>> at6 = closedLoopPoles(third, 6.0);
  ASSERT_TRUE(at6);
  int onAxis = 0;
  for (const LocusPole& p : *at6) {
    if (std::fabs(std::fabs(p.value.imag()) - std::sqrt(2.0)) < 1e-12 &&
        std::fabs(p.value.real()) < 1e-12)
      ++onAxis;
  }
  EXPECT_EQ(onAxis, 2);
  // The double pole at -1/2: each member within the square root of rounding.
  std::optional<std::vector<LocusPole>> meet =
      closedLoopPoles(transferSystem(1, {1}, {0, 1, 1}), 0.25);
  ASSERT_TRUE(meet);
  for (const LocusPole& p : *meet) EXPECT_LT(std::abs(p.value + 0.5), 1e-7);
  // The interconnection is singular at k = -1/d.
  EXPECT_FALSE(closedLoopPoles(transferSystem(-0.5, {1, 1}, {2, 1}), 2.0));
}

// 1200 (s + 1)^2 / (s^3 (s + 20)^2): stable only between two crossings, and
// its double pole and double zero are no break points.
TEST(RootLocus, AConditionallyStableLoop) {
  const StateSpace loop = transferSystem(1200, {1, 2, 1}, {0, 0, 0, 400, 40, 1});
  Result<RootLocusFacts> facts = rootLocusFacts(loop);
  ASSERT_TRUE(facts.ok()) << facts.error();
  ASSERT_EQ(facts->crossings.size(), 2u);
  ASSERT_EQ(facts->stable.size(), 1u);
  EXPECT_EQ(facts->stable[0].low, facts->crossings[0].gain);
  EXPECT_EQ(facts->stable[0].high, facts->crossings[1].gain);
  EXPECT_TRUE(facts->breaks.empty());
  for (const AxisCrossing& c : facts->crossings) {
    // s^3 (s + 20)^2 + 1200 k (s + 1)^2 = 0 at s = jw.
    const Complex s(0, c.w);
    const Complex d = s * s * s * (s + 20.0) * (s + 20.0), n = 1200.0 * (s + 1.0) * (s + 1.0);
    EXPECT_LT(std::abs(d + c.gain * n), 1e-12 * (std::abs(d) + c.gain * std::abs(n))) << c.w;
    // Just inside the interval stable, just outside not.
    const double inside = c.gain == facts->stable[0].low ? 1.001 : 0.999;
    for (double f : {inside, 2 - inside}) {
      std::optional<std::vector<LocusPole>> poles = closedLoopPoles(loop, c.gain * f);
      ASSERT_TRUE(poles);
      double most = -1e300;
      for (const LocusPole& p : *poles) most = std::max(most, p.value.real());
      EXPECT_EQ(most < 0, f == inside) << c.gain * f;
    }
  }
}

TEST(RootLocus, TheBiproperBranchPassesThroughInfinity) {
  const StateSpace loop = transferSystem(-0.5, {1, 1}, {2, 1});
  Result<RootLocusFacts> facts = rootLocusFacts(loop);
  ASSERT_TRUE(facts.ok()) << facts.error();
  Result<LocusBranches> b = locusBranches(loop, *facts, locusBox(*facts), 0.0, 100.0);
  ASSERT_TRUE(b.ok()) << b.error();
  // The last gains before 2 and the first after it put the pole far out on
  // either side, beyond the box.
  size_t after = 0;
  while (b->gains[after] < 2.0) ++after;
  const double box = locusBox(*facts).x1 - locusBox(*facts).x0;
  EXPECT_LT(b->rows[after - 1][0].real(), -2 * box);
  EXPECT_GT(b->rows[after][0].real(), 2 * box);
  // And it ends near the zero at -1.
  EXPECT_LT(std::abs(b->rows.back()[0] + 1.0), 0.1);
}

TEST(RootLocus, GainsAreLimitedAndRefusals) {
  const StateSpace loop = transferSystem(1, {1}, {0, 2, 3, 1});
  Result<RootLocusFacts> facts = rootLocusFacts(loop);
  ASSERT_TRUE(facts.ok());
  Result<LocusBranches> b = locusBranches(loop, *facts, locusBox(*facts), 2.0, 8.0);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->gains.front(), 2.0);
  EXPECT_EQ(b->gains.back(), 8.0);
  EXPECT_NE(std::find(b->gains.begin(), b->gains.end(), facts->crossings[0].gain), b->gains.end());
  EXPECT_FALSE(locusBranches(loop, *facts, locusBox(*facts), 3.0, 3.0).ok());
  StateSpace twoByOne = loop;
  twoByOne.c = Eigen::MatrixXd::Ones(2, 3);
  twoByOne.d = Eigen::MatrixXd::Zero(2, 1);
  EXPECT_FALSE(rootLocusFacts(twoByOne).ok());
}

}  // namespace
