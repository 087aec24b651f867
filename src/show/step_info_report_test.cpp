/*
 * Checks the text and JSON forms of the step figures on two hand-filled channels, without
 * computing a response. One channel has a value for each figure, the other for none, so both
 * branches of the formatting run. The same pair goes through both writers.
 */
#include "show/step_info_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

StepInfo settled() {
  StepInfo info;
  info.finalValue = {0.5, false, ""};
  info.riseTime = {1.25, false, ""};
  info.settlingTime = {2.5, false, ""};
  info.overshoot = {10.0, false, ""};
  info.undershoot = {0.0, false, ""};
  info.peak = {0.55, false, ""};
  info.peakTime = {1.5, false, ""};
  return info;
}

// Settling time and peak are marked infinite and the rest are not, so one channel shows both
// words.
StepInfo unstable() {
  StepInfo info;
  info.finalValue = info.riseTime = info.overshoot = info.undershoot =
      info.peakTime = {std::nullopt, false, "unstable"};
  info.settlingTime = info.peak = {std::nullopt, true, "unstable"};
  return info;
}

TEST(StepInfoReport, WritesEachChannelWithItsUnitsOrWhyNot) {
  // One input and two outputs, so the second entry, k = 1, must be named U/R.
  const SignalNames names{{"R"}, {"Y", "U"}, {"x1"}};
  std::ostringstream out;
  writeStepInfo(out, {settled(), unstable()}, names, 6);
  EXPECT_EQ(out.str(),
            "Y/R:\n"
            "  final value     0.5\n"
            "  rise time       1.25 s\n"
            "  settling time   2.5 s\n"
            "  overshoot       10 %\n"
            "  undershoot      0 %\n"
            "  peak            0.55\n"
            "  peak time       1.5 s\n"
            "\n"
            "U/R:\n"
            "  final value     none (unstable)\n"
            "  rise time       none (unstable)\n"
            "  settling time   infinite (unstable)\n"
            "  overshoot       none (unstable)\n"
            "  undershoot      none (unstable)\n"
            "  peak            infinite (unstable)\n"
            "  peak time       none (unstable)\n");
  // An existing figure is a bare number in JSON; a missing one is an object with value and reason.
  const nlohmann::ordered_json doc = stepInfoJson({settled(), unstable()}, names);
  EXPECT_EQ(doc[0]["output"], "Y");
  EXPECT_EQ(doc[0]["rise_time"], 1.25);
  EXPECT_EQ(doc[1]["output"], "U");
  EXPECT_EQ(doc[1]["settling_time"]["value"], "infinite");
  EXPECT_EQ(doc[1]["final_value"]["reason"], "unstable");
}

}  // namespace
