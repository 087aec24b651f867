#include "show/loop_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "format/number_text.h"
#include "testing/scratch_dir.h"

namespace {

// The report of the loop `diagram` opened at `block`, made the way
// zorvante-show makes it without a MAT-file.
LoopReport reportOf(const std::string& diagram, const std::string& block) {
  zorvante_testing::ScratchDir dir;
  const std::string path = dir.file("loop.dia");
  std::ofstream(path) << diagram;
  std::ostringstream messages;
  Result<LoopAt> at = loopAt(LoopRequest{block, path}, messages);
  EXPECT_TRUE(at.ok()) << at.error();
  if (!at.ok()) return {};
  Result<LoopReport> report = loopReport(*at, at->whole);
  EXPECT_TRUE(report.ok()) << report.error();
  return report.ok() ? *report : LoopReport{};
}

std::string text(const LoopReport& report) {
  std::ostringstream out;
  writeLoopReport(out, report, kShortDigits);
  return out.str();
}

const char* const kTextbook =
    "INPUT R\nSUMMER E + R - P\nFUNCTION P E\nINTEGRATOR\nPOLE -1\nPOLE -2\nOUTPUT Y P\n";

TEST(LoopReport, EveryFigureOnItsLine) {
  const std::string shown = text(reportOf(kTextbook, "P"));
  for (const char* line : {
           "L_P = 1 / (s (s + 1) (s + 2))\n",
           "   gain margins:   6 (15.563 dB) at 1.41421 rad/s\n",
           "   phase margins:  53.4108 deg at 0.445748 rad/s, delay margin 2.0913 s\n",
           "Closed at P, S = 1/(1 + L_P) is stable:\n",
           "   peak of |S|:    1.56838 (3.90903 dB) at 0.726309 rad/s\n",
           "   bandwidth:      0.796087 rad/s\n",
           "   gain range:     0.402762 to 2.48286 (-7.89903 to 7.89903 dB)\n",
           "The whole diagram is stable: rightmost poles at -0.337641 +/- 0.56228j.\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
}

TEST(LoopReport, NoneAndInfiniteAsWords) {
  // L = 2: no crossover of either kind, a disk margin of 6 whose gain range
  // has no upper end.
  const std::string shown =
      text(reportOf("INPUT R\nSUMMER E + R - K\nFUNCTION K E\nCONSTANT 2\nOUTPUT Y K\n", "K"));
  for (const char* line : {
           "   gain margins:   none\n",
           "   phase margins:  none\n",
           "   smallest:       none\n",
           "   bandwidth:      none\n",
           "   gain range:     0 to infinite (-infinite to infinite dB)\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
}

}  // namespace
