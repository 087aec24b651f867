// The command line of zorvante-show:
//   zorvante-show [--long] [--diagram DIAGRAM] [--no-limits] [--realisation R] [--tf] [--json]
//                 [--loop BLOCK] [--rlocus] [--step-info] [--modes] FILE.mat
// (FILE.mat may be left out with --loop, which needs --diagram).
#pragma once

#include <optional>
#include <string>

#include "show/mat_printer.h"
#include "statespace/realisation.h"
#include "support/command_line.h"
#include "support/program_front.h"
#include "support/result.h"

struct ShowOptions {
  int digits = kShortDigits;           // significant digits of the numbers
  std::optional<std::string> diagram;  // names the signals
  bool noLimits = false;               // the diagram as large as zorvante --no-limits takes
  bool tf = false;                     // transfer functions, zeros, poles, DC gains
  bool json = false;                   // one JSON document
  std::optional<std::string> loop;     // the block the loop is opened at
  bool rlocus = false;                 // with --loop: the root locus over the loop's gain
  // With --loop and no FILE.mat, how the system is generated from the diagram.
  Realisation realisation = Realisation::kCompanion;
  bool stepInfo = false;  // every channel's step figures
  bool modes = false;     // the modes, their reach, the minimal order
  std::string matFile;    // empty: with --loop, none given
};

// Its name, usage line, help and options, for startProgram.
const ProgramInfo& showProgram();

// The settings of a command line startProgram has read; fails with one line,
// such as "no MAT-file named".
Result<ShowOptions> showOptions(const CommandLine& commandLine);
