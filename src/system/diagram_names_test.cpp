/*
 * Checks the names a diagram gives, and the failures, on files written to a scratch folder. Each
 * row of kCases sets up one "d.dia", asks for its names against a system of the row's size, and
 * compares the error, the parser's messages and the names. A separate test loads a diagram without
 * naming anything. Both fill the global theBlocks, so each has to empty it before the next test
 * runs.
 */
#include "system/diagram_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "diagram/blocks.h"
#include "testing/scratch_dir.h"
#include "testing/test_name.h"
#include "text/diagram_input.h"

namespace {

using zorvante_testing::ScratchDir;
using zorvante_testing::writeBytes;

// Four blocks, R, E, P and Y; the one pole of P makes the single state P.x1.
const char kLoop[] = "INPUT R\r\nSUMMER E + R - P\r\nFUNCTION P E\r\nPOLE -1\r\nOUTPUT Y P\r\n";

// The tests need only the sizes, so the entries are zero: sized(2, 1, 1) has matrices of 2x2, 2x1,
// 1x2 and 1x1.
StateSpace sized(int n, int m, int p) {
  return {Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, m), Eigen::MatrixXd::Zero(p, n),
          Eigen::MatrixXd::Zero(p, m)};
}

struct Case {
  const char* what;
  // The diagram file "d.dia": its bytes, or with `folder` a folder, or with
  // `absent` nothing.
  std::string bytes;
  bool folder;
  bool absent;
  int states;  // of the MAT-file's system, with 1 input and 1 output
  // The failure, "" for none; "NAME" stands for the diagram's path.
  std::string error;
  bool parserSpeaks;  // whether the parser's messages explain it
};

const Case kCases[] = {
    {"fits", kLoop, false, false, 1, "", false},
    {"disagrees", kLoop, false, false, 2,
     "NAME gives 1 state, 1 input and 1 output, but s.mat holds 2 states, 1 input and 1 output",
     false},
    {"missing", "", false, true, 1, "NAME: cannot open: No such file or directory", false},
    {"folder", "", true, false, 1, "NAME: not a regular file", false},
    {"empty", "", false, false, 1, "NAME: empty file", false},
    {"only a byte order mark", "\xEF\xBB\xBF", false, false, 1, "NAME: empty file", false},
    {"too large", std::string(kMaxDiagramBytes + 1, '*'), false, false, 1,
     "NAME: larger than 16 MiB", false},
    {"rejected", "INPUT R\r\nFUNCTION G Q\r\nOUTPUT Y G\r\n", false, false, 1, "", true},
};

class DiagramSignalNames : public testing::TestWithParam<Case> {
 protected:
  // Runs even when an ASSERT ends the test early, which a clear at the end of the body would not.
  void TearDown() override { theBlocks.clear(); }
};

TEST_P(DiagramSignalNames, GivesTheNamesOrSaysWhyNot) {
  const Case& c = GetParam();
  ScratchDir scratch;
  const std::string name = scratch.file("d.dia");
  if (c.folder) {
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
  } else if (!c.absent) {
    writeBytes(name, c.bytes);
  }
  std::ostringstream messages;
  Result<SignalNames> names = diagramSignalNames(name, sized(c.states, 1, 1), "s.mat", messages);
  // A rejected diagram fails with an empty error, so `error` alone would make that row look like a
  // success.
  const bool fails = !c.error.empty() || c.parserSpeaks;
  ASSERT_EQ(names.ok(), !fails) << names.error();
  std::string error = c.error;
  // The scratch path is known only at run time, hence the placeholder in the table.
  if (error.compare(0, 4, "NAME") == 0) error.replace(0, 4, name);
  EXPECT_EQ(names.error(), error);
  EXPECT_EQ(messages.str().empty(), !c.parserSpeaks) << messages.str();
  if (names.ok()) {
    EXPECT_EQ(names->inputs, std::vector<std::string>{"R"});
    EXPECT_EQ(names->outputs, std::vector<std::string>{"Y"});
    EXPECT_EQ(names->states, std::vector<std::string>{"P.x1"});
  }
  // A tool makes no file of a name that does not exist.
  EXPECT_EQ(scratch.entries().empty(), c.absent);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiagramSignalNames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest wants unique names within a suite, so no two rows may
                           // share a `what`.
                           return zorvante_testing::testName(info.param.what);
                         });

TEST(LoadToolDiagram, LeavesTheBlocksOfAnAcceptedDiagram) {
  ScratchDir scratch;
  writeBytes(scratch.file("d.dia"), kLoop);
  std::ostringstream messages;
  EXPECT_TRUE(loadToolDiagram(scratch.file("d.dia"), messages).ok());
  EXPECT_EQ(theBlocks.entries(), 4u);
  EXPECT_EQ(messages.str(), "");
  // No fixture clears up here; the checks above are EXPECTs, so a failed one still lets this line
  // run.
  theBlocks.clear();
}

}  // namespace
