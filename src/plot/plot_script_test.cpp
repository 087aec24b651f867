#include "plot/plot_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "plot/channel_choice.h"
#include "plot/gnuplot_runner.h"
#include "testing/scratch_dir.h"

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

// Every channel of two inputs R, D and two outputs Y, U.
ChannelChoice twoByTwo() {
  Result<ChannelChoice> choice = chooseChannels({}, {"R", "D"}, {"Y", "U"});
  EXPECT_TRUE(choice.ok()) << choice.error();
  return *choice;
}

// The line of the script that starts with `start`, following `after`.
std::string lineAfter(const std::string& script, const std::string& after,
                      const std::string& start) {
  size_t at = script.find(after);
  if (at == std::string::npos) return "";
  at = script.find("\n" + start, at);
  if (at == std::string::npos) return "";
  return script.substr(at + 1, script.find('\n', at + 1) - at - 1);
}

// The impulse response's panels are the step response's, each named for
// the impulse, and an impulse at 0 named where the channel has one.
TEST(PlotScript, NamesAnImpulseAtZeroInItsPanelOnly) {
  const std::string script =
      impulseScript(twoByTwoStep(), {0, -0.5, 0, 0}, twoByTwo(),
                    {"Impulse response of x.mat", {"stable"}}, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "set title \"Y/R: impulse on R\"\n"));
  EXPECT_TRUE(has(script, "set title \"U/D: impulse on D\"\n"));
  const std::string named =
      "set title " + label("U/R: impulse on R, and -0.5 δ(t) at t = 0, not drawn") + "\n";
  EXPECT_TRUE(has(script, named)) << script;
  EXPECT_FALSE(has(script, "Y/R: impulse on R, and"));
  Result<std::string> picture = runGnuplot(script);
  ASSERT_TRUE(picture.ok()) << picture.error();
}

TEST(PlotScript, DrawsAGridOfStepPanelsARowPerOutputAColumnPerInput) {
  std::string script =
      stepScript(twoByTwoStep(), twoByTwo(),
                 {"Step response of x.mat", {"stable: slowest pole at -1"}}, PictureFormat::kPng);
  // Two cells of 560 by 400, the band of the title and one note above.
  EXPECT_TRUE(has(script, "set terminal pngcairo size 1120,860 noenhanced")) << script;
  // Exact numbers; what cannot be drawn is gnuplot's NaN.
  EXPECT_TRUE(has(script, "$data << EOD\n0 0 1 0 0.5\n2.5 0.25 NaN 0 0.33333333333333331\nEOD\n"))
      << script;
  EXPECT_TRUE(has(script, "set label 101 \"Step response of x.mat\" at screen 0.5,"));
  EXPECT_TRUE(has(script, "set label 102 \"stable: slowest pole at -1\" at screen 0.5,"));
  EXPECT_TRUE(has(script, "set xrange [0:2.5]\n"));
  // Y/R top left, U/R below it, Y/D top right, U/D below that: each its own
  // panel of its own data column, an output's name on the y axis, the time
  // under the bottom row only.
  const struct {
    std::string title, origin, ylabel, xlabel;
    int column;
  } panels[] = {
      {"Y/R: step on R", "set origin 0,0.465116\n", "Y", "unset xlabel", 2},
      {"U/R: step on R", "set origin 0,0\n", "U", "set xlabel 't (s)'", 3},
      {"Y/D: step on D", "set origin 0.5,0.465116\n", "Y", "unset xlabel", 4},
      {"U/D: step on D", "set origin 0.5,0\n", "U", "set xlabel 't (s)'", 5},
  };
  for (const auto& p : panels) {
    const std::string title = "set title \"" + p.title + "\"";
    EXPECT_EQ(lineAfter(script, p.origin, "set title"), title) << script;
    EXPECT_EQ(lineAfter(script, title, "set ylabel"), "set ylabel \"" + p.ylabel + "\"");
    EXPECT_EQ(lineAfter(script, title, p.xlabel.substr(0, 5)), p.xlabel) << p.title;
    EXPECT_EQ(lineAfter(script, title, "plot"),
              "plot $data using 1:" + std::to_string(p.column) + " with lines linewidth 2 notitle")
        << p.title;
  }
  // The title is drawn once, with the first panel.
  EXPECT_LT(script.find("unset label 101"), script.find("U/R: step on R"));
  EXPECT_TRUE(has(script, "unset multiplot\n"));
}

TEST(PlotScript, LeavesTheCellsOfChannelsNotChosenEmpty) {
  Result<ChannelChoice> choice = chooseChannels({"U/D", "Y/R"}, {"R", "D"}, {"Y", "U"});
  ASSERT_TRUE(choice.ok());
  StepResponse r = twoByTwoStep();
  r.y = r.y.leftCols(2).eval();
  std::string script = stepScript(r, *choice, {"t", {}}, PictureFormat::kSvg);
  EXPECT_TRUE(has(script, "set terminal svg size 1120,840")) << script;
  EXPECT_TRUE(has(script, "$data << EOD\n0 0 1\n2.5 0.25 NaN\nEOD\n")) << script;
  EXPECT_TRUE(has(script, "\"Y/R: step on R\"") && has(script, "\"U/D: step on D\""));
  EXPECT_FALSE(has(script, "U/R") || has(script, "Y/D")) << script;
  EXPECT_EQ(lineAfter(script, "U/D: step on D", "plot"),
            "plot $data using 1:3 with lines linewidth 2 notitle");
}

TEST(PlotScript, PicksTheTerminalOfTheFormat) {
  StepResponse r = twoByTwoStep();
  PlotLabels labels{"t", {"n"}};
  EXPECT_TRUE(has(stepScript(r, twoByTwo(), labels, PictureFormat::kSvg),
                  "set terminal svg size 1120,860"));
  EXPECT_TRUE(has(stepScript(r, twoByTwo(), labels, PictureFormat::kPdf),
                  "set terminal pdfcairo size 11.2,8.6"));
}

TEST(PlotScript, PutsMagnitudeOverPhaseAndSaysWhatCannotBeDrawn) {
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
  Result<ChannelChoice> choice = chooseChannels({}, {"R"}, {"Y", "U"});
  ASSERT_TRUE(choice.ok());
  std::string script =
      bodeScript(r, *choice, {"Bode diagram of x.mat", {"stable"}}, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "size 560,1260")) << script;
  EXPECT_TRUE(
      has(script, "$data << EOD\n0.10000000000000001 -3 -10 NaN NaN\n10 -20 -150 NaN NaN\n"))
      << script;
  EXPECT_TRUE(has(script, "set logscale x\nset xrange [0.10000000000000001:10]\n"));
  EXPECT_EQ(lineAfter(script, "set title \"Y/R\"", "plot"),
            "plot $data using 1:2 with lines linewidth 2 notitle");
  EXPECT_EQ(lineAfter(script, "set ylabel 'phase (°)'\nset ytics 45", "plot"),
            "plot $data using 1:3 with lines linewidth 2 notitle")
      << script;
  // U/R: nothing to draw, said in its panels; gnuplot refuses a plot without
  // a single point, and a line outside the range is none.
  EXPECT_EQ(lineAfter(script, "set title \"U/R\"", "set label 1"),
            "set label 1 \"zero at every frequency\" at graph 0.5, 0.5 center")
      << script;
  EXPECT_TRUE(has(script,
                  "set yrange [-1:1]\nset label 1 \"zero at every frequency\" at graph 0.5, "
                  "0.5 center\nplot 2 notitle\nunset label 1\nset autoscale y\n"))
      << script;
  // The frequencies are numbered under the bottom phase panel only.
  EXPECT_EQ(lineAfter(script, "set title \"Y/R\"", "unset xlabel"), "unset xlabel");
  EXPECT_EQ(lineAfter(script, "set title \"U/R\"", "set xlabel"), "set xlabel 'ω (rad/s)'");
}

TEST(PlotScript, QuotesTextSoThatItCannotEndTheScript) {
  EXPECT_EQ(gnuplotString("it's"), "\"it\\0047s\"");
  EXPECT_EQ(gnuplotString("servo''s.mat"), "\"servo\\0047\\0047s.mat\"");
  EXPECT_EQ(gnuplotString("a\nb\"`c\\d@"), "\"a\\0012b\\0042\\0140c\\0134d\\0100\"");
  EXPECT_EQ(gnuplotString("ω 7"), "\"\\0317\\0211 7\"");
  EXPECT_EQ(gnuplotString(std::string("a\0b", 3)), "\"a?b\"");
  // Whatever the bytes, nothing but plain ones and escapes between the quotes.
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  const std::string quoted = gnuplotString(every);
  ASSERT_GE(quoted.size(), 2u);
  EXPECT_EQ(quoted.front(), '"');
  EXPECT_EQ(quoted.back(), '"');
  EXPECT_EQ(quoted.substr(1, quoted.size() - 2)
                .find_first_not_of(
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-_/:()+\\"),
            std::string::npos)
      << quoted;
}

TEST(PlotScript, ShowsWhatAPictureCanShowAndMarksTheRest) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"servo's ω-loop.mat", "servo's ω-loop.mat"},
      {"tab\there\nand\r\x1b\x7f", "tab?here?and???"},
      {"\xc2\x85 C1 \xc2\xa0 nbsp", "? C1 \xc2\xa0 nbsp"},
      {"\xff\xfe latin \xe9t\xe9", "?? latin ?t?"},
      {"cut \xe2\x82", "cut ??"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong ?? ???"},
      {"surrogate \xed\xa0\x80 beyond \xf4\x90\x80\x80", "surrogate ??? beyond ????"},
      {"four \xf0\x9f\x98\x80 bytes", "four \xf0\x9f\x98\x80 bytes"},
      {std::string("nul\0", 4), "nul?"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.text;
}

// What gnuplot makes of quoted texts, read back through its print command:
// every text in one run, each followed by a line end.
std::string printedByGnuplot(const std::vector<std::string>& texts) {
  std::string script = "set encoding utf8\nset print '-'\n";
  for (const std::string& text : texts) script += "print " + gnuplotString(text) + "\n";
  Result<std::string> printed = runGnuplot(script);
  EXPECT_TRUE(printed.ok()) << printed.error();
  return printed.ok() ? *printed : "";
}

// The first text gnuplot printed otherwise than it was given, and what came.
std::string firstMisread(const std::vector<std::string>& texts, const std::string& printed) {
  size_t at = 0;
  for (const std::string& text : texts) {
    if (printed.compare(at, text.size() + 1, text + "\n") != 0) {
      return testing::PrintToString(text) + " came back as " +
             testing::PrintToString(printed.substr(at, text.size() + 8));
    }
    at += text.size() + 1;
  }
  return printed.size() == at ? "" : "more printed than asked for";
}

// The real gnuplot reads back every text exactly: every run of up to three
// of the bytes that its scanner and its escapes treat specially, every pair
// of bytes, and long runs of quotes and backslashes. A backquote that reached
// gnuplot as itself would run its command, which leaves a file.
TEST(PlotScript, GnuplotReadsEveryQuotedTextBackExactly) {
  zorvante_testing::ScratchDir scratch;
  const std::string marker = scratch.file("ran");
  const std::string special = std::string("'\"\\`@$#%\n\r\t\x01\x1b\x7f\x80\xc3\xff") + "a0 ";
  std::vector<std::string> texts = {"servo''s.mat",
                                    "''",
                                    "'''x",
                                    "x'''",
                                    "\"\"",
                                    "\\\\\"",
                                    "\\0123",
                                    "\\x41",
                                    "@x",
                                    "a\\",
                                    "\\",
                                    "`touch " + marker + "`",
                                    "\"`touch " + marker + "`\""};
  for (char a : special) {
    texts.push_back(std::string(1, a));
    for (char b : special) {
      texts.push_back(std::string{a, b});
      for (char c : special) texts.push_back(std::string{a, b, c});
    }
  }
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
  }
  for (const char* run : {"'", "\"", "\\", "''", "\\'", "\\\""}) {
    std::string text = "x";
    for (int n = 1; n <= 12; ++n) texts.push_back((text += run) + "y");
  }
  EXPECT_EQ(firstMisread(texts, printedByGnuplot(texts)), "");
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "gnuplot ran the backquoted command";
}

}  // namespace
