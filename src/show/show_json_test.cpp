/*
 * Checks the two JSON documents on results filled in by hand, so no analysis is involved beyond
 * diskMarginOf. Two tests compare the whole text, which fixes the order of the members and the way
 * numbers are printed. The others parse the document again and look at exact numbers, empty
 * matrices, values that are not finite and bytes that are not UTF-8.
 */
#include "show/show_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using C = std::complex<double>;

// One state with a = -2 and b = c = 1, that is 1 / (s + 2), which matches the pole -2 and the DC
// gain 0.5 set in the test below.
StateSpace unity() {
  return {Eigen::MatrixXd::Constant(1, 1, -2), Eigen::MatrixXd::Constant(1, 1, 1),
          Eigen::MatrixXd::Constant(1, 1, 1), Eigen::MatrixXd::Zero(1, 1)};
}

TEST(ShowJson, TheDocumentInItsOrder) {
  // The verdict is left as constructed, and the expected text shows that this prints as "stable".
  Analysis analysis;
  analysis.eigenvalues = {-2.0};
  // Output 0, input 0, then gain 1 with no zeros and one pole, then the DC gain. The first
  // document below must leave the channel out although the analysis holds it.
  analysis.channels = {{0, 0, {1, {}, {-2.0}}, 0.5}};
  SignalNames names{{"R"}, {"Y"}, {"P.x1"}};
  EXPECT_EQ(jsonDocument(unity(), names, analysis, false),
            R"({"inputs":["R"],"outputs":["Y"],"states":["P.x1"],)"
            R"("sizes":{"a":[1,1],"b":[1,1],"c":[1,1],"d":[1,1]},)"
            R"("a":[[-2.0]],"b":[[1.0]],"c":[[1.0]],"d":[[0.0]],)"
            R"("poles":[[-2.0,0.0]],"stability":"stable"})");
  EXPECT_EQ(jsonDocument(unity(), names, analysis, true),
            R"({"inputs":["R"],"outputs":["Y"],"states":["P.x1"],)"
            R"("sizes":{"a":[1,1],"b":[1,1],"c":[1,1],"d":[1,1]},)"
            R"("a":[[-2.0]],"b":[[1.0]],"c":[[1.0]],"d":[[0.0]],)"
            R"("poles":[[-2.0,0.0]],"stability":"stable",)"
            R"("channels":[{"output":"Y","input":"R","gain":1.0,"zeros":[],"poles":[[-2.0,0.0]],)"
            R"("dc_gain":0.5}]})");
}

TEST(ShowJson, NumbersReadBackExactlyAndInfinityIsNull) {
  // A system with no states, two inputs and one output: a is 0 x 0, b is 0 x 2 and c is 1 x 0,
  // which covers each kind of empty matrix.
  StateSpace s{Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 2), Eigen::MatrixXd(1, 0),
               Eigen::MatrixXd(1, 2)};
  // 0.1 + 0.2 is not the double nearest 0.3, and it needs 17 significant digits to read back
  // unchanged; rounding to fewer would fail the exact comparisons below.
  const double values[2] = {0.1 + 0.2, 1.0 / 3.0};
  s.d << values[0], values[1];
  Analysis analysis;
  analysis.channels = {{0, 0, {values[0], {}, {}}, std::numeric_limits<double>::infinity()},
                       {0, 1, {values[1], {C(1e-300, -5e300)}, {}}, std::nan("")}};
  auto doc = nlohmann::json::parse(jsonDocument(s, {{"u1", "u2"}, {"y1"}, {}}, analysis, true));
  EXPECT_EQ(doc["d"][0][0].get<double>(), values[0]);
  EXPECT_EQ(doc["d"][0][1].get<double>(), values[1]);
  EXPECT_EQ(doc["a"], nlohmann::json::array());
  // One row without columns is [[]], whereas a, without rows, is [].
  EXPECT_EQ(doc["c"], nlohmann::json::parse("[[]]"));
  EXPECT_EQ(doc["sizes"]["b"], nlohmann::json::parse("[0, 2]"));
  EXPECT_TRUE(doc["channels"][0]["dc_gain"].is_null());
  EXPECT_TRUE(doc["channels"][1]["dc_gain"].is_null());
  EXPECT_EQ(doc["channels"][1]["zeros"][0][0].get<double>(), 1e-300);
  EXPECT_EQ(doc["channels"][1]["zeros"][0][1].get<double>(), -5e300);
}

TEST(ShowJson, ANameThatIsNotUtf8DoesNotStopTheDocument) {
  Analysis analysis;
  auto doc =
      nlohmann::json::parse(jsonDocument(unity(), {{"R\xff"}, {"Y"}, {"x1"}}, analysis, false));
  // The byte 0xff cannot occur in UTF-8; the dump puts U+FFFD in its place, which is the three
  // bytes ef bf bd.
  EXPECT_EQ(doc["inputs"][0], "R\xef\xbf\xbd");
}

TEST(ShowJson, TheLoopDocument) {
  LoopReport report;
  report.block = "P";
  report.loop = {0, 0, {2.0, {}, {0.0, -1.0}}, std::numeric_limits<double>::infinity()};
  // Frequency, gain and decibels. The plain 6.0 must come out as it is, which shows that the
  // decibels of a margin are copied, not computed from the gain.
  report.margins.gain = {{0.0, 2.0, 6.0}};
  report.margins.smallestGain = 0;
  report.margins.phase = {{1.5, 30.0, 0.25}, {3.0, -20.0, std::nullopt}};
  // Index 1 picks the second phase margin, the one of -20 degrees without a delay, so its null
  // must appear in both places.
  report.margins.smallestPhase = 1;
  report.closed.poles = {C(-1.0, 2.0), C(-1.0, -2.0)};
  // Only the gain and the frequency are given; the 20 dB in the text are worked out by the writer.
  // peakT stays unset and must give null.
  report.closed.peakS = PeakGain{10.0, 2.0};
  report.closed.bandwidth = 4.0;
  // The expected text has gains from 0 to infinity and 90 degrees for an alpha of 2, so gain_high
  // tests an infinite number inside the disk margin.
  report.closed.disk = diskMarginOf(2.0);
  // A frequency that is set but infinite takes another path than an unset one, yet must also end
  // as null.
  report.closed.disk.w = std::numeric_limits<double>::infinity();
  report.whole.eigenvalues = {-2.0};
  EXPECT_EQ(loopJsonDocument(report),
            R"({"loop":{"block":"P","gain":2.0,"zeros":[],"poles":[[0.0,0.0],[-1.0,0.0]],)"
            R"("dc_gain":null,"gain_margins":[{"w":0.0,"gain":2.0,"db":6.0}],)"
            R"("smallest_gain_margin":{"w":0.0,"gain":2.0,"db":6.0},)"
            R"("phase_margins":[{"w":1.5,"degrees":30.0,"delay":0.25},)"
            R"({"w":3.0,"degrees":-20.0,"delay":null}],)"
            R"("smallest_phase_margin":{"w":3.0,"degrees":-20.0,"delay":null},)"
            R"("closed_loop":{"stability":"stable","poles":[[-1.0,2.0],[-1.0,-2.0]]},)"
            R"("peak_s":{"gain":10.0,"db":20.0,"w":2.0},"peak_t":null,"bandwidth":4.0,)"
            R"("disk_margin":{"alpha":2.0,"gain_low":0.0,"gain_high":null,"phase_degrees":90.0,)"
            R"("w":null},"whole":{"poles":[[-2.0,0.0]],"stability":"stable"}}})");
}

}  // namespace
