/*
 * Runs loopPlot from a diagram file on disk to the finished text. One small servo serves the
 * tests: its loop can be worked out by hand, so the CSV rows are held against closed formulas, the
 * script against the title, margin and verdict it must carry, and an unknown block against the
 * exact error.
 */
#include "plot/loop_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::ScratchDir;

// The servo's outer loop, opened at KP: L = 80 / (s (s + 10)).
const char kServo[] =
    "INPUT R\nSUMMER E + R - TH\nFUNCTION KP E\nCONSTANT 4\nSUMMER V + KP - TACH\n"
    "FUNCTION MOT V\nCONSTANT 10\nDENPOLY 0.5 1\nFUNCTION TACH MOT\nCONSTANT 0.4\n"
    "FUNCTION TH MOT\nINTEGRATOR\nOUTPUT Y TH\n";

PlotOptions loopOptions(PlotKind kind, LoopBode bode, const std::string& diagram) {
  PlotOptions o;
  o.kind = kind;
  o.loopBode = bode;
  // With the TACH loop still closed the motor is 10 / (0.5 s + 5) = 20 / (s + 10); KP's 4 and the
  // integrator make that 80 / (s (s + 10)).
  o.loop = "KP";
  o.diagram = diagram;
  o.data = true;
  o.freqLow = 1;
  o.freqHigh = 100;
  // Three points from 1 to 100 on a logarithmic grid are 1, 10 and 100, which puts a row at 10
  // rad/s.
  o.points = 3;
  return o;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every chart's numbers: its header, and the row at 10 rad/s against
// L(j10) = 80 / (j10 (j10 + 10)) = -0.4 - 0.4j.
TEST(LoopPlot, WritesEachChartsNumbersFromTheDiagram) {
  ScratchDir dir;
  const std::string diagram = dir.file("servo.dia");
  // The temporary stream closes at the end of this statement, so the text is written out before
  // loopPlot reads the file.
  std::ofstream(diagram) << kServo;
  const struct {
    PlotKind kind;
    LoopBode bode;
    std::string name, header;
    std::vector<double> at10;
  } cases[] = {
      {PlotKind::kNyquist, LoopBode::kPlain, "Nyquist chart", "w,re,im", {10, -0.4, -0.4}},
      {PlotKind::kNichols,
       LoopBode::kPlain,
       "Nichols chart",
       "w,phase deg,gain dB",
       {10, -135, 20 * std::log10(0.4 * std::sqrt(2.0))}},
      {PlotKind::kBode,
       LoopBode::kMargins,
       "Bode diagram",
       "w,L dB,L deg",
       {10, 20 * std::log10(0.4 * std::sqrt(2.0)), -135}},
      // |1 + L| = |0.6 - 0.4j|.
      {PlotKind::kBode,
       LoopBode::kSensitivity,
       "Sensitivities",
       "w,S dB,T dB",
       {10, -20 * std::log10(std::hypot(0.6, 0.4)),
        20 * std::log10(0.4 * std::sqrt(2.0) / std::hypot(0.6, 0.4))}},
  };
  for (const auto& c : cases) {
    const PlotOptions o = loopOptions(c.kind, c.bode, diagram);
    EXPECT_EQ(loopChartName(o), c.name);
    std::ostringstream messages;
    Result<std::string> csv = loopPlot(o, PictureFormat::kPng, messages);
    ASSERT_TRUE(csv.ok()) << csv.error();
    EXPECT_EQ(firstLine(*csv), c.header);
    // The leading newline pins the match to the start of a row, and adding 1 steps over it. With
    // no such row, npos + 1 wraps to 0 and the header fails to parse as 10.
    std::istringstream rows(csv->substr(csv->find("\n10,") + 1));
    for (double expected : c.at10) {
      double value = 0;
      rows >> value;
      rows.ignore(1);
      // Relative above 1 and absolute below: -135 may be off by 1.35e-10, -0.4 by 1e-12.
      EXPECT_NEAR(value, expected, 1e-12 * std::max(1.0, std::abs(expected))) << c.header;
    }
  }
}

TEST(LoopPlot, DrawsThePictureWithTheLoopAndItsMargins) {
  ScratchDir dir;
  const std::string diagram = dir.file("servo.dia");
  std::ofstream(diagram) << kServo;
  PlotOptions o = loopOptions(PlotKind::kNyquist, LoopBode::kPlain, diagram);
  o.data = false;
  std::ostringstream messages;
  Result<std::string> script = loopPlot(o, PictureFormat::kSvg, messages);
  ASSERT_TRUE(script.ok()) << script.error();
  EXPECT_NE(script->find("\"Nyquist chart of the loop at KP of servo.dia\""), std::string::npos);
  // |L| = 1 where w² (w² + 100) = 6400, so w = 6.66 rad/s; the phase there is -123.7 degrees, 56.3
  // above -180.
  EXPECT_NE(script->find("phase margin 56.3"), std::string::npos);
  EXPECT_NE(script->find("closed at KP: stable"), std::string::npos);
  EXPECT_NE(script->find("set terminal svg"), std::string::npos);
}

TEST(LoopPlot, RefusesALoopThatCannotBeOpened) {
  ScratchDir dir;
  const std::string diagram = dir.file("servo.dia");
  std::ofstream(diagram) << kServo;
  PlotOptions o = loopOptions(PlotKind::kNyquist, LoopBode::kPlain, diagram);
  o.loop = "NOPE";
  std::ostringstream messages;
  Result<std::string> made = loopPlot(o, PictureFormat::kPng, messages);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error(), diagram + ": no block named NOPE");
}

}  // namespace
