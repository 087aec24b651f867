#include "support/program_front.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/version.h"
#include "testing/test_name.h"

namespace {

const ProgramInfo kProgram = {"zorvante-try",
                              "Usage: zorvante-try [--tf] [--time T] FILE",
                              "Tries.\n  --tf  a flag\n",
                              {{"--tf", false, ""}, {"--time", true, ""}}};

const std::string kUsageLine = "Usage: zorvante-try [--tf] [--time T] FILE\n";
const std::string kVersion = std::string("zorvante-try ") + kZorvanteVersion + "\n";
const std::string kHelp = kUsageLine + "Tries.\n  --tf  a flag\n";

struct Case {
  const char* what;
  std::vector<std::string> args;
  int status;  // -1: the run goes on with the command line
  std::string out;
  std::string err;
};

const Case kCases[] = {
    {"own options go on", {"--tf", "x", "--time=1"}, -1, "", ""},
    {"help", {"--help"}, 0, kHelp, ""},
    {"short help after other options", {"--tf", "x", "-h"}, 0, kHelp, ""},
    {"help before version", {"--help", "--version"}, 0, kHelp, ""},
    {"version", {"--version", "x", "y", "z"}, 0, kVersion, ""},
    {"version before help", {"--version", "--help"}, 0, kVersion, ""},
    {"help after double dash is an operand", {"--", "--help"}, -1, "", ""},
    {"fault wins over help",
     {"--help", "--bogus"},
     2,
     "",
     "zorvante-try: unknown option --bogus\n" + kUsageLine},
    {"missing value", {"x", "--time"}, 2, "", "zorvante-try: --time needs a value\n" + kUsageLine},
    {"value to help", {"--help=x"}, 2, "", "zorvante-try: --help takes no value\n" + kUsageLine},
    {"value to version",
     {"--version=2"},
     2,
     "",
     "zorvante-try: --version takes no value\n" + kUsageLine},
};

class StartProgram : public testing::TestWithParam<Case> {};

TEST_P(StartProgram, EndsTheRunOrHandsOn) {
  const Case& c = GetParam();
  std::ostringstream out, err;
  ProgramStart start = startProgram(kProgram, c.args, out, err);
  EXPECT_EQ(start.exitStatus.value_or(-1), c.status);
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(err.str(), c.err);
  if (!start.exitStatus) {
    // Nothing of the arguments is lost on the way.
    Result<CommandLine> line = parseCommandLine(c.args, kProgram.options);
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(start.commandLine.options, line->options);
    EXPECT_EQ(start.commandLine.operands, line->operands);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartProgram, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return zorvante_testing::testName(info.param.what);
                         });

TEST(ProgramFront, ReportsAFaultOrAFailureInOneWay) {
  std::ostringstream err;
  EXPECT_EQ(reportWrongCommandLine(kProgram, "no FILE named", err), kWrongCommandLine);
  EXPECT_EQ(err.str(), "zorvante-try: no FILE named\n" + kUsageLine);

  err.str("");
  EXPECT_EQ(reportFailure(kProgram, "x.mat: empty file", err), kToolFailed);
  EXPECT_EQ(err.str(), "zorvante-try: x.mat: empty file\n");

  err.str("");
  EXPECT_EQ(reportFailure(kProgram, "", err), kToolFailed);
  EXPECT_EQ(err.str(), "") << "said already";
}

TEST(ProgramFront, TakesExactlyOneOperand) {
  struct OperandCase {
    std::vector<std::string> operands;
    const char* value;
    const char* error;
  };
  const OperandCase cases[] = {
      {{"a.mat"}, "a.mat", ""},
      {{"-"}, "-", ""},
      {{}, "", "no MAT-file named"},
      {{"a.mat", "b.mat"}, "", "one MAT-file only, got 2"},
      {{"a", "b", "c"}, "", "one MAT-file only, got 3"},
      {{""}, "", "empty MAT-file name"},
  };
  for (const OperandCase& c : cases) {
    CommandLine line;
    line.operands = c.operands;
    Result<std::string> operand = oneOperand(line, "MAT-file");
    EXPECT_EQ(operand.error(), c.error) << testing::PrintToString(c.operands);
    if (operand.ok()) {
      EXPECT_EQ(*operand, c.value);
    }
  }
}

}  // namespace
