// The command line of zorvante-dot:
//   zorvante-dot [--no-limits] DIAGRAM
#pragma once

#include <string>

#include "support/command_line.h"
#include "support/program_front.h"
#include "support/result.h"

struct DotOptions {
  std::string diagram;    // "-": standard input
  bool noLimits = false;  // a diagram as large as zorvante --no-limits takes
};

// Its name, usage line, help and options, for startProgram.
const ProgramInfo& dotProgram();

// The settings of a command line startProgram has read; fails with one line,
// such as "no diagram named".
Result<DotOptions> dotOptions(const CommandLine& commandLine);
