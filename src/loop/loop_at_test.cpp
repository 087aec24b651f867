/*
 * Writes small diagram files and opens them with loopAt, comparing the returned loop transfer with
 * hand-derived formulas at a few frequencies through responseAt. The same servo text underlies
 * each test, with extra blocks appended where a case needs them. Since loopAt works on the shared
 * theBlocks, the first test also inspects that list after each call to see the temporary opening
 * undone.
 */
#include "loop/loop_at.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "diagram/blocks.h"
#include "loop/crossings.h"
#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::ScratchDir;

// C and P in series give 3 / (s (s + 1)); the minus sign at E makes the feedback negative, so L
// comes out with a plus sign.
const char* const kServo =
    "INPUT R\n"
    "SUMMER E + R - P\n"
    "FUNCTION C E\n"
    "CONSTANT 3\n"
    "FUNCTION P C\n"
    "INTEGRATOR\n"
    "POLE -1\n"
    "OUTPUT Y P\n";

std::string written(const ScratchDir& dir, const std::string& text) {
  // The file name is fixed, so a second call with the same directory overwrites the first diagram.
  const std::string path = dir.file("loop.dia");
  std::ofstream(path) << text;
  return path;
}

TEST(LoopAt, TheSameLoopAtEveryBlockOnIt) {
  // L = 3 / (s (s + 1)) wherever the loop is opened.
  ScratchDir dir;
  const std::string diagram = written(dir, kServo);
  for (const char* block : {"E", "C", "P"}) {
    SCOPED_TRACE(block);
    std::ostringstream messages;
    Result<LoopAt> loop = loopAt(LoopRequest{block, diagram}, messages);
    ASSERT_TRUE(loop.ok()) << loop.error();
    EXPECT_EQ(loop->loop.inputs(), 1);
    EXPECT_EQ(loop->loop.outputs(), 1);
    for (double w : {0.1, 1.0, 10.0}) {
      const std::complex<double> s(0.0, w);
      const std::complex<double> expected = 3.0 / (s * (s + 1.0));
      // Relative, because |L| falls from about 30 at w = 0.1 to about 0.03 at w = 10.
      EXPECT_LT(std::abs(responseAt(loop->loop, w) - expected), 1e-12 * std::abs(expected));
    }
    // The whole diagram as written: 3 / (s^2 + s + 3) from R to Y.
    EXPECT_EQ(loop->whole.inputs(), 1);
    EXPECT_EQ(loop->whole.states(), 2);
    const std::complex<double> s(0.0, 2.0);
    EXPECT_LT(std::abs(responseAt(loop->whole, 2.0) - 3.0 / (s * s + s + 3.0)), 1e-12);
    EXPECT_EQ(loop->names.inputs, std::vector<std::string>{"R"});
    // The user's diagram is back as it was parsed.
    EXPECT_EQ(theBlocks.entries(), 5u);
    // P feeds both E and Y; opening at P points its toBlock at the temporary output until
    // BrokenLoop's destructor restores it.
    EXPECT_EQ(theBlocks.find("P")->toBlock, theBlocks.find("Y"));
    EXPECT_EQ(theBlocks.find("C")->i1, theBlocks.find("E"));
  }
}

TEST(LoopAt, RefusesWhatOpensNoLoop) {
  ScratchDir dir;
  // F only leads out to Z, so a signal injected in its place never returns to F and L is exactly
  // 0.
  const std::string diagram =
      written(dir, std::string(kServo) + "FUNCTION F P\nCONSTANT 2\nOUTPUT Z F\n");
  struct Case {
    const char* block;
    const char* message;
  } cases[] = {
      {"Q", "no block named Q"},
      {"R", "R is an INPUT or OUTPUT block"},
      {"Y", "Y is an INPUT or OUTPUT block"},
      {"F", "F is on no loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    std::ostringstream messages;
    Result<LoopAt> loop = loopAt(LoopRequest{c.block, diagram}, messages);
    ASSERT_FALSE(loop.ok());
    EXPECT_NE(loop.error().find(c.message), std::string::npos) << loop.error();
  }
}

TEST(LoopAt, LargerThanTheLimitsOnceOpened) {
  // Seven blocks and the two of the opening: nine, over the eight of the
  // original limits, which bind the user's diagram alone.
  ScratchDir dir;
  // F's state hangs off P outside the loop, so L at P is unchanged.
  const std::string diagram =
      written(dir, std::string(kServo) + "FUNCTION F P\nDENTAU 0.5\nOUTPUT Z F\n");
  std::ostringstream messages;
  Result<LoopAt> loop = loopAt(LoopRequest{"P", diagram}, messages);
  ASSERT_TRUE(loop.ok()) << loop.error();
  const std::complex<double> s(0.0, 1.0);
  EXPECT_LT(std::abs(responseAt(loop->loop, 1.0) - 3.0 / (s * (s + 1.0))), 1e-12);
}

}  // namespace
