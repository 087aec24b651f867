/*
 * Checks how a tool's run starts and ends, mostly from tables of cases. startProgram is called in
 * the test process with string streams, and its texts are compared whole. runProgram works on the
 * real descriptors and on std::cout, so each of its cases runs in a child whose output and error
 * are redirected first; the parent then compares the exit status and the files left in a scratch
 * directory. The reporting functions and oneOperand are called directly at the end.
 */
#include "support/program_front.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "support/version.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_name.h"

namespace {

// One option without a value and one with, and neither --help nor --version: startProgram has to
// add those itself.
const ProgramInfo kProgram = {"zorvante-try",
                              "Usage: zorvante-try [--tf] [--time T] FILE",
                              "Tries.\n  --tf  a flag\n",
                              {{"--tf", false, ""}, {"--time", true, ""}}};

const std::string kUsageLine = "Usage: zorvante-try [--tf] [--time T] FILE\n";
// kZorvanteVersion is a pointer to a literal, set before any dynamic initialization, so this
// string may be built from it although it is defined in another source.
const std::string kVersion = std::string("zorvante-try ") + kZorvanteVersion + "\n";
// Every tool's help ends with the options all of them take and where the
// manual and the language reference are: the source tree's, since this test
// program is no installed one.
const std::string kHelp = kUsageLine +
                          "Tries.\n  --tf  a flag\n"
                          "  --help, -h         this help, on standard output\n"
                          "  --version          the program's name and version\n"
                          "Manual: man -l docs/zorvante.1, in the source tree\n"
                          "The diagram language: docs/language.md, in the source tree\n";

// One command line for startProgram and all it should leave behind; the texts must match exactly,
// so an empty one means that nothing may be printed.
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
  // No ToolStatus is -1, so it can stand for a status that is not set.
  EXPECT_EQ(start.exitStatus.value_or(-1), c.status);
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(err.str(), c.err);
  if (!start.exitStatus) {
    // Nothing of the arguments is lost on the way.
    Result<CommandLine> line = parseCommandLine(c.args, kProgram.options);
    // The reference parse knows only the program's own options. That is enough, since the one case
    // here that has --help gives it after the double dash, as an operand.
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(start.commandLine.options, line->options);
    EXPECT_EQ(start.commandLine.operands, line->operands);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartProgram, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // gtest takes only letters, digits and underscores in these names and
                           // refuses duplicates, so the texts, which hold spaces, go through
                           // testName and have to differ from each other.
                           return zorvante_testing::testName(info.param.what);
                         });

// Works of a tool for runProgram, each ending as a tool's work does.
int writesALine(const CommandLine&) {
  // The state of std::cout is not looked at: a lost line turns into status 1 only through
  // runProgram's own check.
  std::cout << "a line\n";
  return kToolDone;
}
// Writes 1,088,890 bytes: 6 in each line for the word, the space and the newline, plus 488,890
// digits. However often writing fails, the message is expected once.
int writesMuch(const CommandLine&) {
  for (int k = 0; k < 100000; ++k) std::cout << "line " << k << '\n';
  return kToolDone;
}
// The work's own message is printed before runProgram looks for a write error, which fixes the
// order of the two lines in the full-output case.
int failsAfterWriting(const CommandLine&) {
  std::cout << "half a listing\n";
  return reportFailure(kProgram, "x.mat: cut short", std::cerr);
}
// What was written before the exception must still reach the file, since runProgram flushes after
// catching it.
int runsOutOfMemoryInEigen(const CommandLine&) {
  std::cout << "before\n";
  throw std::bad_alloc();  // as Eigen's allocation does
}
// 2^60 bytes is below the vector's own limit on 64-bit systems, so the request reaches the
// allocator and fails as std::bad_alloc rather than std::length_error.
int runsOutOfMemory(const CommandLine&) {
  std::vector<char> huge(size_t{1} << 60);
  return huge.empty() ? kToolDone : kToolFailed;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro under -fsanitize=address.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct RunCase {
  const char* what;
  std::vector<std::string> args;
  int (*work)(const CommandLine&);
  const char* out;  // where standard output goes: a file's name, or "closed"
  int status;
  // Compared only when out is "file". The trailing underscores are needed because stdout and
  // stderr are macros in the C library.
  std::string stdout_;
  std::string stderr_;
};

// For the test's name in ctest's listing.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.what; }

const std::string kFull = "zorvante-try: cannot write standard output: No space left on device\n";

// In the closed case runProgram opens /dev/null read-only as descriptor 1, so the write fails with
// EBADF, hence "Bad file descriptor". The wrong command line keeps status 2 on /dev/full without a
// second message, since it writes nothing to standard output.
const RunCase kRunCases[] = {
    {"output written", {"x"}, writesALine, "file", 0, "a line\n", ""},
    {"output full", {"x"}, writesALine, "/dev/full", 1, "", kFull},
    {"output full early", {"x"}, writesMuch, "/dev/full", 1, "", kFull},
    {"output full after a failure",
     {"x"},
     failsAfterWriting,
     "/dev/full",
     1,
     "",
     "zorvante-try: x.mat: cut short\n" + kFull},
    {"help to a full output", {"--help"}, writesALine, "/dev/full", 1, "", kFull},
    {"wrong command line",
     {"--bogus"},
     writesALine,
     "/dev/full",
     2,
     "",
     "zorvante-try: unknown option --bogus\n" + kUsageLine},
    {"output closed",
     {"x"},
     writesALine,
     "closed",
     1,
     "",
     "zorvante-try: cannot write standard output: Bad file descriptor\n"},
    {"out of memory in Eigen",
     {"x"},
     runsOutOfMemoryInEigen,
     "file",
     1,
     "before\n",
     "zorvante-try: out of memory\n"},
    {"out of memory", {"x"}, runsOutOfMemory, "file", 1, "", "zorvante-try: out of memory\n"},
};

class RunProgram : public testing::TestWithParam<RunCase> {};

// In a child, with its standard output and error where the case puts them.
TEST_P(RunProgram, EndsEveryRunTheSameWay) {
  const RunCase& c = GetParam();
  if (kSanitized && c.work == runsOutOfMemory) {
    GTEST_SKIP() << "AddressSanitizer reports an allocation too large instead of failing it";
  }
  zorvante_testing::ScratchDir scratch;
  const std::string out = std::string(c.out) == "file" ? scratch.file("out") : c.out;
  const std::string err = scratch.file("err");
  std::vector<std::string> words = {"zorvante-try"};
  words.insert(words.end(), c.args.begin(), c.args.end());
  const int status = zorvante_testing::inChild([&] {
    std::vector<char*> argv;
    // The pointers lead into words, which must not grow or change its strings while argv is in
    // use.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Opened while descriptor 1 is still taken; after the close below, this file would land on 1
    // itself.
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFd, STDERR_FILENO);
    close(STDOUT_FILENO);
    // Relies on open giving the lowest free descriptor, which is 1 as long as standard input is
    // open.
    if (out != "closed") open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return runProgram(kProgram, static_cast<int>(words.size()), argv.data(), c.work);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), c.status);
  // Only a regular file can be read back: /dev/full yields zero bytes without end.
  if (std::string(c.out) == "file") {
    EXPECT_EQ(zorvante_testing::readBytes(out), c.stdout_);
  }
  EXPECT_EQ(zorvante_testing::readBytes(err), c.stderr_);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunProgram, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) {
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
    // Holds for successes too, since error() is empty when the Result is ok.
    EXPECT_EQ(operand.error(), c.error) << testing::PrintToString(c.operands);
    if (operand.ok()) {
      EXPECT_EQ(*operand, c.value);
    }
  }
}

}  // namespace
