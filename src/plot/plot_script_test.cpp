#include "plot/plot_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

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

TEST(PlotScript, DrawsOneStepPanelPerInputWithALinePerOutput) {
  std::string script = stepScript(
      twoByTwoStep(), {"Step response of x.mat", {"R", "D"}, {"Y", "U"}}, PictureFormat::kPng);
  EXPECT_TRUE(has(script, "set terminal pngcairo size 1280,480 noenhanced")) << script;
  // Exact numbers; what cannot be drawn is gnuplot's NaN.
  EXPECT_TRUE(has(script, "$data << EOD\n0 0 1 0 0.5\n2.5 0.25 NaN 0 0.33333333333333331\nEOD\n"))
      << script;
  EXPECT_TRUE(has(script, "set multiplot layout 1,2 title \"Step response of x.mat\"\n"));
  EXPECT_TRUE(has(script, "set xrange [0:2.5]\nset xlabel 't (s)'\n"));
  EXPECT_TRUE(has(script,
                  "set title \"Unit step on R\"\nplot $data using 1:2 with lines linewidth 2 "
                  "title \"Y\", $data using 1:3 with lines linewidth 2 title \"U\"\n"))
      << script;
  EXPECT_TRUE(has(script,
                  "set title \"Unit step on D\"\nplot $data using 1:4 with lines linewidth 2 "
                  "title \"Y\", $data using 1:5 with lines linewidth 2 title \"U\"\n"))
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
                  "title \"Y\", $data using 1:4 with lines linewidth 2 title \"U (exactly 0)\"\n"))
      << script;
  EXPECT_TRUE(has(script,
                  "set ylabel 'phase (°)'\nset ytics 45\nplot $data using 1:3 with lines "
                  "linewidth 2 title \"Y\", $data using 1:5 with lines linewidth 2 "
                  "title \"U (exactly 0)\"\n"))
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
                  "set yrange [-1:1]\nset label 1 \"zero at every frequency\" at graph 0.5, "
                  "0.5 center\nplot 2 notitle\n"))
      << script;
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
