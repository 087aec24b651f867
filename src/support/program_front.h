// What every tool does with its command line before its own work, the same
// way for all of them:
//
//   --help, -h   the usage line and the help text on standard output, status 0
//   --version    "PROGRAM VERSION" on standard output, status 0
//   a wrong command line   "PROGRAM: what is wrong" and the usage line on
//                          standard error, status 2
//
// and a file that cannot be read or shown is "PROGRAM: message" on standard
// error, status 1. runProgram, every tool's main, adds the faults that can
// end any run, whatever the tool was doing:
//
//   memory running out      "PROGRAM: out of memory", status 1
//   output lost             "PROGRAM: cannot write standard output: REASON"
//                           (a full disk, a closed descriptor), status 1
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/result.h"

// The exit statuses of the tools. zorvante has its own (driver/driver.h), but
// a wrong command line is 2 there too.
enum ToolStatus {
  kToolDone = 0,
  kToolFailed = 1,        // a file cannot be read or shown, gnuplot failed, ...
  kWrongCommandLine = 2,  // the command line itself is wrong
};

struct ProgramInfo {
  std::string name;   // "zorvante-show", the head of every message
  std::string usage;  // "Usage: zorvante-show ..."
  std::string help;   // the lines --help prints after the usage line
  // The program's own options; every program also takes --help (-h) and
  // --version.
  std::vector<OptionSpec> options;
};

struct ProgramStart {
  // Set when the run is over: --help or --version printed, or the grammar's
  // fault reported.
  std::optional<int> exitStatus;
  // Otherwise the command line, for the program's own checks.
  CommandLine commandLine;
};

// The whole run of a tool: `argv` read by startProgram, then `work` with the
// command line, which returns the exit status. std::cout writes straight to
// descriptor 1 meanwhile, so that a write that fails is known with its
// reason; a run that failed already keeps its status and adds the line.
// Descriptors 0, 1 and 2 that are closed are opened on /dev/null first, so
// that no file the tool opens takes their place; 1 read-only, so that what
// is written to it fails as it would have, rather than vanishing.
int runProgram(const ProgramInfo& program, int argc, char* argv[],
               int (*work)(const CommandLine& commandLine));

// Reads `args`, the arguments without the program's name, with the grammar of
// support/command_line; --help and --version, the first of them given, end the
// run on a right command line.
ProgramStart startProgram(const ProgramInfo& program, const std::vector<std::string>& args,
                          std::ostream& out, std::ostream& err);

// "PROGRAM: problem" and the usage line on `err`; kWrongCommandLine.
int reportWrongCommandLine(const ProgramInfo& program, const std::string& problem,
                           std::ostream& err);

// "PROGRAM: message" on `err`; kToolFailed. An empty message prints nothing:
// what failed has said why already (a parser's messages for a diagram it
// rejected).
int reportFailure(const ProgramInfo& program, const std::string& message, std::ostream& err);

// The one operand a program takes, `what` naming it ("MAT-file"). Fails with
// "no MAT-file named", "one MAT-file only, got 2" or "empty MAT-file name".
Result<std::string> oneOperand(const CommandLine& commandLine, const std::string& what);
