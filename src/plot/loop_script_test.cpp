#include "plot/loop_script.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plot/gnuplot_runner.h"
#include "testing/textbook_loop_chart.h"

namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// 1/(s (s + 1) (s + 2)) and its margins.
LoopChart textbookChart() { return zorvante_testing::textbookLoopChart(logSpaced(0.01, 100, 300)); }

const PlotLabels kLabels = {"Chart of the loop at P of d.dia", {"closed at P: stable"}};

void expectDrawn(const std::string& script) {
  Result<std::string> picture = runGnuplot(script);
  ASSERT_TRUE(picture.ok()) << picture.error();
  EXPECT_EQ(picture->compare(0, 4, "\x89PNG"), 0);
}

TEST(LoopScript, ShowsTheNicholsGainsAroundTheCriticalPoint) {
  const struct {
    double low, high;  // the curve's gains, dB
    GainRange shown;
  } cases[] = {
      {-5, 5, {-20, 20}},       // at least 20 either side
      {-143, 34, {-80, 40}},    // cut at 80 below, in tens
      {-30.5, 91, {-40, 80}},   // and above
      {100, 120, {-20, 120}},   // all beyond: all of it
      {-12, -11.5, {-20, 20}},  // a flat curve
  };
  for (const auto& c : cases) {
    FrequencyResponse r;
    r.w = Eigen::VectorXd::LinSpaced(2, 1, 2);
    r.magnitudeDb.resize(2, 1);
    r.magnitudeDb << c.low, c.high;
    const GainRange range = nicholsGainRange(r);
    EXPECT_EQ(range.low, c.shown.low) << c.low << " " << c.high;
    EXPECT_EQ(range.high, c.shown.high) << c.low << " " << c.high;
  }
}

TEST(LoopScript, DrawsTheNicholsChartOverItsMCircles) {
  const std::string script = nicholsScript(textbookChart(), kLabels, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "set xlabel 'open-loop phase (\xc2\xb0)'\n"));
  EXPECT_TRUE(has(script, "set ylabel 'open-loop gain (dB)'\n"));
  EXPECT_TRUE(has(script, "$critical << EOD\n-180 0\nEOD\n"));
  // A label for every M-circle level that reaches into the chart.
  EXPECT_TRUE(has(script, "\"12 dB\""));
  EXPECT_TRUE(has(script, "\"-40 dB\""));
  EXPECT_GT(count(script, "tc rgb '#8a6d3b'"), 8u);
  // The phase crossover at -180 degrees and -15.6 dB, the gain crossover at 0 dB.
  EXPECT_TRUE(has(script, "$gm << EOD\n-180.0"));
  EXPECT_TRUE(has(script, "-15.56302500767"));
  EXPECT_TRUE(has(script, "set xrange [-270:-90]\n")) << script.substr(0, 300);
  expectDrawn(script);
}

TEST(LoopScript, BreaksTheNicholsCurveWhereThePhaseJumpsThroughARootOnTheAxis) {
  LoopChart chart = textbookChart();
  chart.response.phaseDeg(150, 0) += 180;  // as across a zero on the axis
  const std::string script = nicholsScript(chart, kLabels, PictureFormat::kPng);
  const size_t start = script.find("$loop << EOD\n"), end = script.find("EOD\n", start + 13);
  EXPECT_EQ(count(script.substr(start, end - start), "\n\n"), 2u);  // before it and after it
}

TEST(LoopScript, MarksTheMarginsOnTheLoopsBodeDiagramWhenAsked) {
  const LoopChart chart = textbookChart();
  const std::string marked = loopBodeScript(chart, true, kLabels, PictureFormat::kPng);
  // The gain margin from L's gain up to 0 dB, the phase margin from -180 up to L's phase.
  EXPECT_TRUE(has(marked,
                  "set arrow 20 from 1.4142135623730951,-15.563025007672874 to "
                  "1.4142135623730951,0 "));
  EXPECT_TRUE(has(marked, "\"GM 15.6 dB at 1.41 rad/s\""));
  EXPECT_TRUE(has(marked, "\"PM 53.4\\0302\\0260 at 0.446 rad/s\""));
  EXPECT_TRUE(has(marked, "set arrow 60 from graph 0, first -180 to graph 1, first -180 nohead"));
  EXPECT_TRUE(has(marked, "set ylabel 'magnitude (dB)'") && has(marked, "set xlabel 'ω (rad/s)'"));
  expectDrawn(marked);
  const std::string plain = loopBodeScript(chart, false, kLabels, PictureFormat::kPng);
  EXPECT_FALSE(has(plain, "GM ") || has(plain, "set arrow 20 "));
  EXPECT_TRUE(has(plain, "first -180 "));
}

TEST(LoopScript, DrawsSAndTWithTheirPeaks) {
  FrequencyResponse st;
  st.w = logSpaced(0.01, 100, 200);
  st.magnitudeDb.resize(200, 2);
  st.phaseDeg = Eigen::MatrixXd::Zero(200, 2);
  for (Eigen::Index k = 0; k < 200; ++k) {
    const std::complex<double> s(0, st.w(k)), l = 1.0 / (s * (s + 1.0) * (s + 2.0));
    st.magnitudeDb(k, 0) = 20 * std::log10(std::abs(1.0 / (1.0 + l)));
    st.magnitudeDb(k, 1) = 20 * std::log10(std::abs(l / (1.0 + l)));
  }
  const std::string script = sensitivityScript(st, {}, kLabels, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "title '|S|'") && has(script, "title '|T|'"));
  EXPECT_TRUE(has(script, "\"peak of \\0174S\\0174 3.9"));
  EXPECT_TRUE(has(script, "\"peak of \\0174T\\0174 0.9"));
  EXPECT_TRUE(has(script, "set yrange [-60:10]\n"));  // no deeper than 60 dB below 0
  expectDrawn(script);
  // The exact peaks where there are, not the samples'.
  const std::string exact = sensitivityScript(st, {PeakGain{2.0, 0.75}, PeakGain{1.5, INFINITY}},
                                              kLabels, PictureFormat::kPng);
  EXPECT_TRUE(has(exact, "\"peak of \\0174S\\0174 6.02 dB at 0.75 rad/s\""));
  EXPECT_TRUE(has(exact, "\"peak of \\0174T\\0174 3.52 dB as w grows\""));
  EXPECT_TRUE(has(exact, "$peaks << EOD\n0.75 6.0205999132796"));
}

}  // namespace
