/*
 * Takes a diagram's text through loopAt and rlocusPlot and checks both kinds of output. The CSV's
 * roots are put back into a characteristic polynomial worked out by hand, so an error in the state
 * space cannot hide itself. The script must break its one branch at the singular gain, and gnuplot
 * must then draw it.
 */
#include "plot/rlocus_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "plot/gnuplot_runner.h"
#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::ScratchDir;

// The loop at P is 1/(s (s + 1) (s + 2)).
const char* const kThirdOrder =
    "INPUT R\nSUMMER E + R - P\nFUNCTION P E\nINTEGRATOR\nPOLE -1\nPOLE -2\nOUTPUT Y P\n";
// The loop at C is -0.5 (s + 1)/(s + 2): singular at k = 2.
const char* const kBiproper =
    "INPUT R\nSUMMER E + R + C\nFUNCTION C E\nCONSTANT 0.5\nZERO -1\nPOLE -2\nOUTPUT Y C\n";

struct Made {
  LoopAt loop;
  PlotOptions options;
};

Made opened(const ScratchDir& dir, const char* text, const std::string& block) {
  const std::string path = dir.file("loop.dia");
  // The stream is a temporary that closes at the end of this statement, so the text is in the file
  // before loopAt reads it.
  std::ofstream(path) << text;
  std::ostringstream messages;
  Result<LoopAt> loop = loopAt(LoopRequest{block, path}, messages);
  EXPECT_TRUE(loop.ok()) << loop.error();
  PlotOptions options;
  options.kind = PlotKind::kRlocus;
  options.loop = block;
  options.diagram = path;
  // EXPECT_TRUE does not stop the function, so a failed loop is replaced by an empty one rather
  // than dereferenced.
  return {loop.ok() ? *loop : LoopAt{}, options};
}

// Splits off the first line as the header and reads the rest as numbers; std::stod throws on a
// field that does not start with one.
std::vector<std::vector<double>> csvRows(const std::string& csv, std::string& header) {
  std::istringstream in(csv);
  std::getline(in, header);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

TEST(RlocusPlot, TheCsvHoldsRootsOfTheCharacteristicPolynomial) {
  ScratchDir dir;
  Made made = opened(dir, kThirdOrder, "P");
  made.options.data = true;
  Result<std::string> csv = rlocusPlot(made.loop, made.options, PictureFormat::kPng);
  ASSERT_TRUE(csv.ok()) << csv.error();
  std::string header;
  const std::vector<std::vector<double>> rows = csvRows(*csv, header);
  EXPECT_EQ(header, "k,re1,im1,re2,im2,re3,im3");
  ASSERT_GT(rows.size(), 200u);
  EXPECT_EQ(rows.front()[0], 0.0);
  bool crossingRow = false;
  for (const std::vector<double>& row : rows) {
    ASSERT_EQ(row.size(), 7u);
    for (int j = 0; j < 3; ++j) {
      // s^3 + 3 s^2 + 2 s + k, worked out apart from the loop's state space.
      const std::complex<double> s(row[1 + 2 * j], row[2 + 2 * j]);
      const double k = row[0];
      const std::complex<double> p = s * s * s + 3.0 * s * s + 2.0 * s + k;
      // The terms of p grow with k, and so does the rounding error allowed: 1e-9 at k = 0, about
      // 1e-7 at k = 100.
      EXPECT_LT(std::abs(p), 1e-9 * (1 + k)) << "k " << k << " s " << s;
    }
    // At k = 6 the polynomial is (s + 3)(s^2 + 2), with roots -3 and ±j sqrt(2). The sizes of the
    // imaginary parts add up to 2 sqrt(2) whichever branch holds which root.
    if (std::fabs(row[0] - 6) < 1e-12) {
      crossingRow = true;
      EXPECT_NEAR(std::fabs(row[2]) + std::fabs(row[4]) + std::fabs(row[6]), 2 * std::sqrt(2.0),
                  1e-9);
    }
  }
  EXPECT_TRUE(crossingRow);
}

TEST(RlocusPlot, GnuplotDrawsTheLocusBrokenAtTheSingularGain) {
  ScratchDir dir;
  Made made = opened(dir, kBiproper, "C");
  // The loop tends to -0.5 at infinity, so 1 - 0.5 k is 0 at k = 2, inside the range from 0 to 10.
  made.options.gainHigh = 10.0;
  Result<std::string> script = rlocusPlot(made.loop, made.options, PictureFormat::kSvg);
  ASSERT_TRUE(script.ok()) << script.error();
  EXPECT_NE(script->find("stepped over: 1 + k L"), std::string::npos);
  EXPECT_NE(script->find("k from 0 to 10"), std::string::npos);
  // The one branch of a first-order loop: a single blank line in it, at k = 2.
  const size_t from = script->find("$branches << EOD\n"), to = script->find("EOD\n", from + 17);
  // The search for the end starts 17 characters on, past the opening line, whose own EOD would
  // otherwise match.
  const std::string branch = script->substr(from, to - from);
  size_t blanks = 0;
  for (size_t at = branch.find("\n\n"); at != std::string::npos; at = branch.find("\n\n", at + 1))
    ++blanks;
  EXPECT_EQ(blanks, 1u);
  Result<std::string> picture = runGnuplot(*script);
  // Without gnuplot only the drawing is skipped; the checks on the script have already run.
  if (!picture.ok() && picture.error() == kGnuplotMissing) GTEST_SKIP() << picture.error();
  ASSERT_TRUE(picture.ok()) << picture.error();
  EXPECT_NE(picture->find("<svg"), std::string::npos);
}

}  // namespace
