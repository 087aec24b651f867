/*
 * Compares the CSV writers' whole output with literal text, so separators, line ends and digits
 * all count. The responses are filled in by hand, with no simulation behind them.
 */
#include "plot/plot_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

TEST(ExactNumber, ReadsBackToTheSameDouble) {
  // 4.9e-324 is the smallest positive subnormal double, the far end of what must survive the round
  // trip.
  const double values[] = {0.1, 1.0 / 3, -2.5e-300, 6.02214076e23, 1, 0, 4.9e-324};
  for (double value : values) EXPECT_EQ(std::strtod(exactNumber(value).c_str(), nullptr), value);
  EXPECT_EQ(exactNumber(0.1), "0.10000000000000001");
  EXPECT_EQ(exactNumber(2), "2");
  EXPECT_EQ(exactNumber(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(exactNumber(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(exactNumber(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(PlotData, NamesTheColumnsByInputThenOutput) {
  EXPECT_EQ(channelNames({"R", "D"}, {"Y", "U"}),
            (std::vector<std::string>{"Y/R", "U/R", "Y/D", "U/D"}));
}

TEST(PlotData, WritesAStepResponseRowByRow) {
  StepResponse r;
  r.t.resize(2);
  r.t << 0, 0.5;
  r.y.resize(2, 2);
  // The comma initializer fills row by row: 0 and 1 belong to t = 0, the other two to t = 0.5.
  r.y << 0, 1, 0.25, 1.0 / 3;
  std::ostringstream out;
  writeStepCsv(out, r, {"Y/R", "U/R"});
  EXPECT_EQ(out.str(), "t,Y/R,U/R\n0,0,1\n0.5,0.25,0.33333333333333331\n");
}

// An impulse at t = 0 is no sample; its header names it.
TEST(PlotData, NamesTheImpulseOfAFeedthroughInTheHeader) {
  StepResponse r;
  r.t.resize(2);
  r.t << 0, 0.5;
  r.y.resize(2, 2);
  r.y << -2, 1, -1.25, 0.5;
  std::ostringstream out;
  // The second channel's delta is 0, so its header stays U/R.
  writeImpulseCsv(out, r, {0.1, 0}, {"Y/R", "U/R"});
  EXPECT_EQ(out.str(), "t,Y/R + 0.10000000000000001 delta(t),U/R\n0,-2,1\n0.5,-1.25,0.5\n");
}

TEST(PlotData, WritesABodeDiagramWithMagnitudeAndPhasePerChannel) {
  FrequencyResponse r;
  r.w.resize(2);
  r.w << 0.1, 10;
  r.magnitudeDb.resize(2, 1);
  // A magnitude of zero is -inf dB and has no phase, so this row covers both words that stand in
  // for numbers.
  r.magnitudeDb << -3, -std::numeric_limits<double>::infinity();
  r.phaseDeg.resize(2, 1);
  r.phaseDeg << -45, std::numeric_limits<double>::quiet_NaN();
  std::ostringstream out;
  writeBodeCsv(out, r, {"Y/R"});
  EXPECT_EQ(out.str(), "w,Y/R dB,Y/R deg\n0.10000000000000001,-3,-45\n10,-inf,nan\n");
}

}  // namespace
