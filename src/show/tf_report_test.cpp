/*
 * Checks the transfer function text at three levels: one zpkText line, the root lines, and the
 * whole report. Roots are given by hand in the order the code expects, each pair with its positive
 * imaginary part first. The report tests fill an Analysis directly, so only the formatting is
 * exercised, not the computation of roots or verdict.
 */
#include "show/tf_report.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "show/mat_printer.h"

namespace {

using C = std::complex<double>;

TEST(ZpkText, WritesTheFunctionAsAPersonWould) {
  struct Case {
    Zpk zpk;
    const char* text;
  };
  // Each Zpk is gain, zeros, poles. The cases cover gains of 1 and -1, which vanish before a
  // factor but stay when there are no zeros, repeated roots, which become powers, and a lone
  // denominator factor, which gets no extra brackets.
  const Case cases[] = {
      {{2, {-1.0}, {-2.0, C(-1, 2), C(-1, -2)}}, "2 (s + 1) / ((s + 2) (s^2 + 2s + 5))"},
      {{1, {}, {-2.0}}, "1 / (s + 2)"},
      {{-2, {}, {0.0, -2.0}}, "-2 / (s (s + 2))"},
      {{1, {0.0}, {C(-1, 1), C(-1, -1)}}, "s / (s^2 + 2s + 2)"},
      {{-1, {-2.0}, {C(-1, 1), C(-1, -1)}}, "-(s + 2) / (s^2 + 2s + 2)"},
      // A gain that only shows as 1 is left out as well.
      {{0.99999999999999989, {3.0}, {-4.0}}, "(s - 3) / (s + 4)"},
      {{50, {C(0, 10), C(0, -10)}, {}}, "50 (s^2 + 100)"},
      {{1, {}, {0.0, 0.0}}, "1 / s^2"},
      {{4, {}, {-1.0, -1.0, -3.0}}, "4 / ((s + 1)^2 (s + 3))"},
      {{1, {C(1, 1), C(1, -1)}, {}}, "(s^2 - 2s + 2)"},
      {{1, {C(-0.5, 0.5), C(-0.5, -0.5)}, {}}, "(s^2 + s + 0.5)"},
      {{0.5, {}, {}}, "0.5"},
      {{0, {}, {}}, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(zpkText(c.zpk, kShortDigits), c.text);
  // A pole at -1/3 has no finite decimal form, so the text shows where the digits are cut.
  EXPECT_EQ(zpkText({1, {}, {-1.0 / 3.0}}, kLongDigits), "1 / (s + 0.333333333333333)");
}

TEST(RootLines, ShowsPairsWithDampingAndNaturalFrequency) {
  // Four roots give three lines, the pair taking one. The root at 0 is real and so gets no
  // damping, which would mean dividing by a frequency of 0.
  std::vector<C> roots = {-2.0, C(-3, 4), C(-3, -4), 0.0};
  EXPECT_EQ(
      rootLines(roots, kShortDigits, true),
      (std::vector<std::string>{"-2", "-3 +/- 4j   damping 0.6, natural frequency 5 rad/s", "0"}));
  EXPECT_EQ(rootLines(roots, kShortDigits, false),
            (std::vector<std::string>{"-2", "-3 +/- 4j", "0"}));
}

TEST(TfReport, ChannelsThenTheWholeSystem) {
  Analysis analysis;
  analysis.eigenvalues = {0.0, C(-1, 2), C(-1, -2)};
  analysis.verdict = {Stability::kMarginal, "pole at 0"};
  // Each channel is output, input, zpk and DC gain. 5 / (s^2 + 2s + 5) is 1 at s = 0; the second
  // has a pole there, hence the infinity.
  analysis.channels = {
      {0, 0, {5, {}, {C(-1, 2), C(-1, -2)}}, 1.0},
      {0, 1, {2, {-3.0, -4.0}, {0.0}}, std::numeric_limits<double>::infinity()},
  };
  // The second channel has input 1, so its heading must read Y/D.
  SignalNames names{{"R", "D"}, {"Y"}, {"G.x1", "G.x2", "I.x1"}};
  std::ostringstream out;
  writeTfReport(out, analysis, names, kShortDigits);
  EXPECT_EQ(out.str(),
            "Y/R = 5 / (s^2 + 2s + 5)\n"
            "   zeros:   none\n"
            "   poles:   -1 +/- 2j   damping 0.447214, natural frequency 2.23607 rad/s\n"
            "   DC gain: 1\n"
            "\n"
            "Y/D = 2 (s + 3) (s + 4) / s\n"
            "   zeros:   -3\n"
            "            -4\n"
            "   poles:   0\n"
            "   DC gain: infinite\n"
            "\n"
            "Eigenvalues of a:\n"
            "   0\n"
            "   -1 +/- 2j   damping 0.447214, natural frequency 2.23607 rad/s\n"
            "The system is marginally stable: pole at 0.\n");
}

TEST(TfReport, ASystemWithoutStates) {
  Analysis analysis;
  analysis.verdict = {Stability::kStable, "no poles"};
  // With no roots the function is the bare gain, and each list must say "none" rather than stay
  // empty.
  analysis.channels = {{0, 0, {1, {}, {}}, 1.0}};
  std::ostringstream out;
  writeTfReport(out, analysis, {{"R"}, {"Y"}, {}}, kShortDigits);
  EXPECT_EQ(out.str(),
            "Y/R = 1\n   zeros:   none\n   poles:   none\n   DC gain: 1\n\n"
            "Eigenvalues of a:\n   none\nThe system is stable: no poles.\n");
}

}  // namespace
