#include "plot/plot_script.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

StepResponse twoByTwoStep() {
  StepResponse r;
  r.t.resize(2);
  r.t << 0, 2.5;
  r.y.resize(2, 4);
  r.y << 0, 1, 0, 0.5, 0.25, std::numeric_limits<double>::infinity(), 0, 1.0 / 3;
  return r;
}

TEST(PlotScript, DrawsOneStepPanelPerInputWithALinePerOutput) {
  std::string script = stepScript(
      twoByTwoStep(), {"Step response of x.mat", {"R", "D"}, {"Y", "U"}}, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "set terminal pngcairo size 1280,480 noenhanced")) << script;
  // Exact numbers; what cannot be drawn is gnuplot's NaN.
  EXPECT_TRUE(has(script, "$data << EOD\n0 0 1 0 0.5\n2.5 0.25 NaN 0 0.33333333333333331\nEOD\n"))
      << script;
  EXPECT_TRUE(has(script, "set multiplot layout 1,2 title 'Step response of x.mat'\n"));
  EXPECT_TRUE(has(script, "set xrange [0:2.5]\nset xlabel 't (s)'\n"));
  EXPECT_TRUE(has(script,
                  "set title 'Unit step on R'\nplot $data using 1:2 with lines linewidth 2 "
                  "title 'Y', $data using 1:3 with lines linewidth 2 title 'U'\n"))
      << script;
  EXPECT_TRUE(has(script,
                  "set title 'Unit step on D'\nplot $data using 1:4 with lines linewidth 2 "
                  "title 'Y', $data using 1:5 with lines linewidth 2 title 'U'\n"))
      << script;
  EXPECT_TRUE(has(script, "unset multiplot\n"));
}

TEST(PlotScript, PicksTheTerminalOfTheFormat) {
  StepResponse r = twoByTwoStep();
  PlotLabels labels{"t", {"R", "D"}, {"Y", "U"}};
  EXPECT_TRUE(has(stepScript(r, labels, PictureFormat::kSvg), "set terminal svg size 1280,480"));
  EXPECT_TRUE(
      has(stepScript(r, labels, PictureFormat::kPdf), "set terminal pdfcairo size 12.8,4.8"));
}

TEST(PlotScript, PutsMagnitudeOverPhaseAndNamesWhatCannotBeDrawn) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  FrequencyResponse r;
  r.w.resize(2);
  r.w << 0.1, 10;
  // Y/R a real channel, U/R exactly 0.
  r.magnitudeDb.resize(2, 2);
  r.magnitudeDb << -3, -inf, -20, -inf;
  r.phaseDeg.resize(2, 2);
  r.phaseDeg << -10, nan, -150, nan;
  std::string script =
      bodeScript(r, {"Bode diagram of x.mat", {"R"}, {"Y", "U"}}, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "size 640,720")) << script;
  EXPECT_TRUE(
      has(script, "$data << EOD\n0.10000000000000001 -3 -10 NaN NaN\n10 -20 -150 NaN NaN\n"))
      << script;
  EXPECT_TRUE(has(script, "set multiplot layout 2,1 columnsfirst"));
  EXPECT_TRUE(has(script, "set logscale x\nset xrange [0.10000000000000001:10]\n"));
  // U/R keeps its place in the key; its column has nothing to draw.
  EXPECT_TRUE(has(script,
                  "set ylabel 'magnitude (dB)'\nplot $data using 1:2 with lines linewidth 2 "
                  "title 'Y', $data using 1:4 with lines linewidth 2 title 'U (exactly 0)'\n"))
      << script;
  EXPECT_TRUE(has(script,
                  "set ylabel 'phase (°)'\nset ytics 45\nplot $data using 1:3 with lines "
                  "linewidth 2 title 'Y', $data using 1:5 with lines linewidth 2 "
                  "title 'U (exactly 0)'\n"))
      << script;
}

TEST(PlotScript, SaysSoWhenAPanelHasNothingToDraw) {
  FrequencyResponse r;
  r.w.resize(2);
  r.w << 1, 10;
  r.magnitudeDb = Eigen::MatrixXd::Constant(2, 1, -std::numeric_limits<double>::infinity());
  r.phaseDeg = Eigen::MatrixXd::Constant(2, 1, std::numeric_limits<double>::quiet_NaN());
  std::string script = bodeScript(r, {"b", {"R"}, {"Y"}}, PictureFormat::kPng);
  // gnuplot refuses a plot without a single point; a line outside the range is none.
  EXPECT_TRUE(has(script,
                  "set yrange [-1:1]\nset label 1 'zero at every frequency' at graph 0.5, "
                  "0.5 center\nplot 2 notitle\n"))
      << script;
}

TEST(PlotScript, QuotesTextSoThatItCannotEndTheScript) {
  EXPECT_EQ(gnuplotString("it's"), "'it''s'");
  EXPECT_EQ(gnuplotString("a\nb\rc\x7f"), "'a?b?c?'");
  EXPECT_EQ(gnuplotString("ω \\n"), "'ω \\n'");
}

}  // namespace
