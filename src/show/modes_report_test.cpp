/*
 * Checks the wording and the JSON of the modes report on two modes written by hand, so no
 * eigenvalue calculation takes part. The tests pass a null diagram, which leaves the state names
 * as the only source for a block's name.
 */
#include "show/modes_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Mode -1 steered by neither input, mode -2 by both, seen at the output.
Modes twoModes(int multiplicity) {
  Modes modes;
  modes.minimalOrder = 1;
  // The shares 0.05 and 1 lie on either side of the 0.1 limit, so only the second state is named
  // for this mode.
  modes.modes.push_back(
      Mode{-1.0, multiplicity, {Reach::kNo, Reach::kNo}, {Reach::kYes}, 1, {0.05, 1.0}});
  modes.modes.push_back(
      Mode{-2.0, 1, {Reach::kYes, Reach::kUncertain}, {Reach::kYes}, 0, {1.0, 0.5}});
  return modes;
}

TEST(ModesReport, NamesTheDroppedModeByStatesOrBlock) {
  struct Case {
    std::vector<std::string> states;
    int multiplicity;
    const char* sentence;
  };
  // Plain state names give no block, so the states are listed; names with a dot lead to G, the
  // block of the larger share. With two copies the count is added.
  const Case cases[] = {
      {{"x1", "x2"}, 1, "mode -1 (states x2) cannot be steered from u1, u2"},
      {{"C.x1", "G.x1"}, 1, "mode -1 (pole of G) cannot be steered from u1, u2"},
      {{"C.x1", "G.x1"},
       2,
       "mode -1 (pole of G), 1 of its 2 copies, cannot be steered from u1, u2"},
  };
  for (const Case& c : cases) {
    const SignalNames names{{"u1", "u2"}, {"y1"}, c.states};
    const ModesReport report = modesReport(twoModes(c.multiplicity), names, nullptr);
    EXPECT_EQ(droppedSentences(report, 6), std::vector<std::string>{c.sentence});
  }
}

TEST(ModesReport, WritesEveryModeAndTheMinimalOrder) {
  const SignalNames names{{"R", "D"}, {"Y"}, {"x1", "x2"}};
  const ModesReport report = modesReport(twoModes(1), names, nullptr);
  std::ostringstream out;
  writeModesReport(out, report, 6);
  EXPECT_EQ(out.str(),
            "mode -1: steered from R no; steered from D no; seen at Y yes; states x2\n"
            "mode -2: steered from R yes; steered from D uncertain; seen at Y yes; states x1, x2\n"
            "\n"
            "minimal realisation: order 1 of 2\n"
            "  mode -1 (states x2) cannot be steered from R, D\n");
  // The second mode's reach from D is uncertain and must stay so in the JSON, not turn into a yes
  // or a no.
  const nlohmann::ordered_json doc = modesJson(report);
  EXPECT_EQ(doc["minimal_order"], 1);
  EXPECT_EQ(doc["eigenvalues"][1]["controllable"][1]["reach"], "uncertain");
  EXPECT_EQ(doc["eigenvalues"][0]["dropped"], 1);
}

}  // namespace
