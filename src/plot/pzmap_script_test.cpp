#include "plot/pzmap_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "plot/gnuplot_runner.h"

namespace {

using C = std::complex<double>;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The box holds every root and the imaginary axis with room around them;
// the half-circles are 1, 2 or 5 times a power of ten, reach the box's
// corner and are not too many to read.
TEST(DampingGrid, HoldsEveryRootAndLabelsAReadableGrid) {
  const std::vector<std::vector<C>> cases = {
      {C(-1, 2), C(-1, -2), C(-3)},
      {C(-100), C(-0.5)},   // on the real axis alone
      {C(2, 5), C(2, -5)},  // right half-plane
      {},                   // nothing: a unit box
      {C(0)},
      {C(-1e-4, 3e-4), C(-1e-4, -3e-4)},
  };
  for (const std::vector<C>& roots : cases) {
    SCOPED_TRACE(testing::PrintToString(roots));
    const DampingGrid g = dampingGrid(roots);
    EXPECT_LT(g.xLow, 0);
    EXPECT_GT(g.xHigh, 0);
    EXPECT_GE(g.yHigh, 0.375 * (g.xHigh - g.xLow) * (1 - 1e-12));
    for (C r : roots) {
      EXPECT_GT(r.real(), g.xLow);
      EXPECT_LT(r.real(), g.xHigh);
      EXPECT_LT(std::abs(r.imag()), g.yHigh);
    }
    ASSERT_GE(g.frequencies.size(), 4u);
    EXPECT_LE(g.frequencies.size(), 10u);
    const double step = g.frequencies[0];
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                std::abs(mantissa - 5) < 1e-9)
        << step;
    for (size_t k = 0; k < g.frequencies.size(); ++k)
      EXPECT_NEAR(g.frequencies[k], (k + 1) * step, 1e-12 * step);
    EXPECT_LE(g.frequencies.back(), std::hypot(g.xLow, g.yHigh));
    for (double zeta : g.dampings) {
      EXPECT_GT(zeta, 0);
      EXPECT_LT(zeta, 1);
    }
  }
}

// Roots near 0 beside one far away get a panel of their own; roots spread
// evenly over decades, or all alike, do not.
TEST(NearOrigin, PartsTheRootsAtTheWidestGapOfTheirSizes) {
  const struct {
    std::vector<C> roots;
    std::optional<double> reach;
  } cases[] = {
      {{C(-100), C(0.5), C(-1), C(-1), C(2, 3)}, std::abs(C(2, 3))},
      {{C(-1000), C(-1, 1), C(-1, -1), C(0)}, std::sqrt(2.0)},  // 0 is near anything
      {{C(-1), C(-10), C(-100), C(-1000)}, std::nullopt},       // no gap above 20
      {{C(-1), C(-30), C(-1000)}, 30.0},                        // the widest of two
      {{C(-2), C(-2)}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.roots));
    const std::optional<double> reach = nearOrigin(c.roots);
    ASSERT_EQ(reach.has_value(), c.reach.has_value());
    if (reach) {
      EXPECT_DOUBLE_EQ(*reach, *c.reach);
    }
  }
}

TEST(PzmapScript, DrawsTheRootsNearZeroInAPanelBesideTheWhole) {
  const std::vector<PoleZeroPanel> panels = {{"Y/R", {C(-100), C(-1, 1), C(-1, -1)}, {C(-2)}, 0}};
  const std::string script = pzmapScript(panels, {"t", {}}, PictureFormat::kPng);
  EXPECT_TRUE(has(script, label("Y/R: 3 poles, 1 zero")));
  EXPECT_TRUE(has(script, label("Y/R near 0: the roots within 2 of it")));
  // Two square cells side by side.
  EXPECT_TRUE(has(script, "set terminal pngcairo size 1200,"));
  // The second panel's poles leave out the far one.
  const size_t second = script.rfind("$poles << EOD\n");
  EXPECT_EQ(script.substr(second, script.find("EOD\n", second + 14) - second),
            "$poles << EOD\n-1 1\n-1 -1\n");
  Result<std::string> picture = runGnuplot(script);
  ASSERT_TRUE(picture.ok()) << picture.error();
}

TEST(PzmapScript, DrawsPolesAsCrossesZerosAsCirclesAndCountsTheSame) {
  const std::vector<PoleZeroPanel> panels = {{"", {C(-1), C(-1), C(-2, 1), C(-2, -1)}, {C(-3)}, 0},
                                             {"Y/R", {C(-1)}, {}, 3}};
  const std::string script =
      pzmapScript(panels, {"Pole-zero map of s.mat", {"stable"}}, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "with points pt 2"));  // x
  EXPECT_TRUE(has(script, "with points pt 6"));  // o
  EXPECT_TRUE(has(script, "set size ratio -1"));
  EXPECT_TRUE(has(script, label("the system: 4 poles, 1 zero")));
  EXPECT_TRUE(
      has(script, label("Y/R: 1 pole, 0 zeros; 3 modes of the system cancel or are not seen")));
  // The double pole at -1, counted beside it.
  EXPECT_TRUE(has(script, label("2") + " at -1,0"));
  // A panel without zeros still plots: gnuplot refuses an empty block.
  EXPECT_TRUE(has(script, "$zeros << EOD\nNaN NaN\nEOD"));
  Result<std::string> picture = runGnuplot(script);
  ASSERT_TRUE(picture.ok()) << picture.error();
  EXPECT_EQ(picture->substr(1, 3), "PNG");
}

}  // namespace
