#include "plot/nyquist_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "plot/gnuplot_runner.h"
#include "testing/textbook_loop_chart.h"

namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The rows of the data block `name` of a script, as numbers.
std::vector<std::vector<double>> block(const std::string& script, const std::string& name) {
  std::vector<std::vector<double>> rows;
  size_t at = script.find("$" + name + " << EOD\n");
  if (at == std::string::npos) return rows;
  std::istringstream in(script.substr(script.find('\n', at) + 1));
  for (std::string line; std::getline(in, line) && line != "EOD";) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double x; fields >> x;) row.push_back(x);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// 1/(s (s + 1) (s + 2)) sampled at `w`, its margins and its pole at 0.
LoopChart textbookChart(const Eigen::VectorXd& w) {
  LoopChart chart = zorvante_testing::textbookLoopChart(w);
  chart.poles = {{0.0, 1, 0.0}};
  return chart;
}

TEST(NyquistScript, DrawsTheCurveItsMirrorTheCriticalPointAndTheMargins) {
  const LoopChart chart = textbookChart(logSpaced(0.01, 100, 400));
  const std::string script =
      nyquistScript(chart, {"Nyquist chart of the loop at P of d.dia", {"closed at P: stable"}},
                    PictureFormat::kPng);
  EXPECT_TRUE(has(script, "set terminal pngcairo size 1120,640 ")) << script.substr(0, 200);
  EXPECT_TRUE(has(script, "\"Nyquist chart of the loop at P of d.dia\""));
  EXPECT_TRUE(has(script, "set size ratio -1\n"));
  EXPECT_TRUE(has(script, "set xlabel 'Re L(jω)'\nset ylabel 'Im L(jω)'\n"));
  EXPECT_EQ(block(script, "critical"), (std::vector<std::vector<double>>{{-1, 0}}));
  // The gain margin where L crosses the negative real axis at -1/6, the
  // phase margin on the unit circle at -180 + 53.4 degrees.
  ASSERT_EQ(block(script, "gm").size(), 1u);
  EXPECT_NEAR(block(script, "gm")[0][0], -1.0 / 6, 1e-15);
  ASSERT_EQ(block(script, "pm").size(), 1u);
  EXPECT_NEAR(
      std::atan2(block(script, "pm")[0][1], block(script, "pm")[0][0]) * 180 / std::acos(-1.0),
      53.4 - 180, 1e-9);
  EXPECT_TRUE(has(script, "\"GM 15.6 dB\" at -0.16666666666666666,0"));
  EXPECT_TRUE(has(script, "\"PM 53.4\\0302\\0260\""));  // the degree sign, escaped
  // L is beyond 20 near its pole at 0: drawn on that circle, with the
  // detour, dotted; -1 and the unit circle in the zoomed panel's box.
  EXPECT_TRUE(has(script, " 20, drawn on that circle"));
  for (const auto& row : block(script, "far")) EXPECT_NEAR(std::hypot(row[0], row[1]), 20, 1e-9);
  EXPECT_FALSE(block(script, "near").empty());
  EXPECT_TRUE(has(script, "set xrange [-2:1]\nset yrange [-1.5:1.5]\n"));
  // Three arrows along each half of the whole curve, two in the zoom.
  EXPECT_EQ(block(script, "arrows").size(), 6u);
  EXPECT_EQ(block(script, "zoomarrows").size(), 4u);
  Result<std::string> picture = runGnuplot(script);
  ASSERT_TRUE(picture.ok()) << picture.error();
  EXPECT_EQ(picture->compare(0, 4, "\x89PNG"), 0);
}

// A gain margin whose crossing lies beyond the zoomed panel is not labelled
// there, where gnuplot would draw the label outside the frame.
TEST(NyquistScript, LabelsOnlyTheCrossingsWithinTheZoomedPanel) {
  LoopChart chart = textbookChart(logSpaced(0.01, 100, 100));
  chart.margins.gain[0] = {5, 1.0 / 3, 20 * std::log10(1.0 / 3)};  // at -3
  const std::string script = nyquistScript(chart, {"t", {}}, PictureFormat::kPng);
  EXPECT_FALSE(has(script, "set label 11 "));
  EXPECT_TRUE(has(script, "set label 12 "));
  EXPECT_EQ(block(script, "gm"), (std::vector<std::vector<double>>{{-3, 0}}));
}

TEST(NyquistScript, BoxesTheWholeCurveWithMinusOneAndTheOrigin) {
  const struct {
    std::vector<std::complex<double>> points;
    double x0, x1, ymax;  // before the padding
  } cases[] = {
      {{{0.1, 0.1}, {0.2, -0.05}}, -1, 0.2, 0.1},
      {{{-5, 3}, {4, -7}}, -5, 4, 7},
  };
  for (const auto& c : cases) {
    std::vector<CurvePoint> curve;
    for (const auto& p : c.points) curve.push_back({1.0, p, false, false});
    const ChartBox box = nyquistBox(curve);
    const double pad = 0.08 * std::max(c.x1 - c.x0, 2 * c.ymax);
    EXPECT_DOUBLE_EQ(box.x0, c.x0 - pad);
    EXPECT_DOUBLE_EQ(box.x1, c.x1 + pad);
    EXPECT_DOUBLE_EQ(box.y1, c.ymax + pad);
    EXPECT_DOUBLE_EQ(box.y0, -box.y1);  // the mirror image too
  }
}

}  // namespace
