/*
 * Exercises loopMargins on loops built from a gain and polynomial coefficients in ascending powers
 * of s. One loop is compared with known numbers, and a table of loops is checked by evaluating the
 * response again at each reported frequency. The rest covers the choice of the smallest margins,
 * loops without crossovers, the refusal of a zero loop, and static loops.
 */
#include "loop/margins.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/frequency_response.h"
#include "loop/crossings.h"
#include "testing/transfer_system.h"

namespace {

using zorvante_testing::polynomialProduct;
using zorvante_testing::transferSystem;

TEST(Margins, TextbookLoopOfTypeOne) {
  // 1 / (s (s + 1) (s + 2)) = 1 / (s^3 + 3 s^2 + 2 s)
  Result<Margins> m = loopMargins(transferSystem(1.0, {1.0}, {0.0, 2.0, 3.0, 1.0}));
  ASSERT_TRUE(m.ok()) << m.error();
  ASSERT_EQ(m->gain.size(), 1u);
  // At s = jw the denominator is -3w^2 + j(2w - w^3). It is real at w^2 = 2, where it equals -6,
  // so L = -1/6 and the gain margin is 6.
  EXPECT_NEAR(m->gain[0].w, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(m->gain[0].gain, 6.0, 1e-11);
  EXPECT_NEAR(m->gain[0].db, 20.0 * std::log10(6.0), 1e-10);
  ASSERT_EQ(m->phase.size(), 1u);
  EXPECT_NEAR(m->phase[0].w, 0.4457, 1e-4);
  // The angle is -90 - 24.02 - 12.56, about -126.59 degrees, which leaves 53.41.
  EXPECT_NEAR(m->phase[0].degrees, 53.41, 1e-2);
  ASSERT_TRUE(m->phase[0].delay);
  EXPECT_NEAR(*m->phase[0].delay, m->phase[0].degrees * M_PI / 180.0 / m->phase[0].w, 1e-14);
  EXPECT_EQ(m->smallestGain, 0u);
  EXPECT_EQ(m->smallestPhase, 0u);
}

TEST(Margins, EachCrossingOnTheExactResponse) {
  // A resonance at 10 rad/s lifts |L| over 1 twice more: three gain
  // crossovers. A lag of type 0 with negative DC gain: a crossover at 0.
  const std::vector<double> resonance = {1.0, 0.002, 0.01};  // 1 + 0.002 s + 0.01 s^2
  struct Case {
    const char* name;
    StateSpace loop;
    // A gain crossover yields a phase margin and a phase crossover yields a gain margin, so this
    // count is compared with the size of `phase` and the next with the size of `gain`.
    size_t gainCrossovers;
    size_t phaseCrossovers;
  } cases[] = {
      {"three gain crossovers",
       transferSystem(2.0, {1.0}, polynomialProduct({1.0, 1.0}, resonance)), 3, 1},
      {"negative DC gain", transferSystem(-0.5, {1.0}, {1.0, 1.0}), 0, 1},
      {"non-minimum phase",
       transferSystem(4.0, {1.0, -1.0}, polynomialProduct({1.0, 1.0}, {2.0, 1.0})), 1, 1},
      {"type 2 with a lead",
       transferSystem(1.0, {1.0, 10.0}, polynomialProduct({0.0, 0.0, 1.0}, {1.0, 1.0})), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Margins> m = loopMargins(c.loop);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->phase.size(), c.gainCrossovers);
    EXPECT_EQ(m->gain.size(), c.phaseCrossovers);
    for (const PhaseMargin& p : m->phase) {
      EXPECT_NEAR(std::abs(responseAt(c.loop, p.w)), 1.0, 1e-12);
      EXPECT_GT(p.degrees, -180.0);
      EXPECT_LE(p.degrees, 180.0);
      EXPECT_EQ(p.delay.has_value(), p.degrees > 0.0);
    }
    for (const GainMargin& g : m->gain) {
      // The entry at 0 comes from the DC gain, not from a root in w, so the checks below are for
      // the other crossings.
      if (g.w == 0.0) continue;
      const std::complex<double> l = responseAt(c.loop, g.w);
      EXPECT_LT(l.real(), 0.0);
      // Dividing by |L| tests the angle itself, whatever the size of L.
      EXPECT_NEAR(l.imag() / std::abs(l), 0.0, 1e-12);
      EXPECT_NEAR(g.gain * std::abs(l), 1.0, 1e-12);
    }
  }
}

TEST(Margins, TheSmallestOfEach) {
  Result<Margins> m =
      loopMargins(transferSystem(2.0, {1.0}, polynomialProduct({1.0, 1.0}, {1.0, 0.002, 0.01})));
  ASSERT_TRUE(m.ok()) << m.error();
  ASSERT_TRUE(m->smallestPhase);
  for (const PhaseMargin& p : m->phase)
    EXPECT_LE(std::fabs(m->phase[*m->smallestPhase].degrees), std::fabs(p.degrees));
}

TEST(Margins, NoCrossoverAndRefusals) {
  // 0.5 / (s + 1): |L| < 1 and no phase crossover.
  Result<Margins> m = loopMargins(transferSystem(0.5, {1.0}, {1.0, 1.0}));
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_TRUE(m->gain.empty());
  EXPECT_TRUE(m->phase.empty());
  EXPECT_FALSE(m->smallestGain);
  EXPECT_FALSE(m->smallestPhase);
  // A loop that is 0 is a failure, unlike the loop above, which succeeds with empty lists.
  EXPECT_FALSE(loopMargins(transferSystem(0.0, {1.0}, {1.0, 1.0})).ok());
}

TEST(Margins, AStaticLoop) {
  // L = -0.5 at every w: on the negative real axis from w = 0 on, the gain
  // margin 2 there; L = 2 crosses nothing.
  Result<Margins> negative = loopMargins(transferSystem(-0.5, {1.0}, {1.0}));
  ASSERT_TRUE(negative.ok()) << negative.error();
  ASSERT_EQ(negative->gain.size(), 1u);
  EXPECT_EQ(negative->gain[0].w, 0.0);
  EXPECT_DOUBLE_EQ(negative->gain[0].gain, 2.0);
  EXPECT_TRUE(negative->phase.empty());
  // The DC gain is positive, so no entry is made at w = 0, and |L| stays at 2.
  Result<Margins> positive = loopMargins(transferSystem(2.0, {1.0}, {1.0}));
  ASSERT_TRUE(positive.ok()) << positive.error();
  EXPECT_TRUE(positive->gain.empty());
  EXPECT_TRUE(positive->phase.empty());
}

}  // namespace
