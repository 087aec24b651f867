// The command line of zorvante:
//   zorvante [OPTION...] DIAGRAM [MATFILE]
//   zorvante --help | -h | --version
// read with the grammar every program shares (support/command_line): the
// options come first, and the first argument that is none is DIAGRAM.
#pragma once

#include <string>
#include <vector>

#include "statespace/realisation.h"
#include "support/result.h"
#include "text/diagram_limits.h"

// What the options change in a run; without them it is the original one.
struct ConverterOptions {
  bool noLimits = false;   // --no-limits: any number of blocks, inputs, factors, ...
  bool names = false;      // --names: the MAT-file also holds the signals' names
  bool locations = false;  // --locations: a rejection names its line
  // --realisation NAME: how each FUNCTION block becomes state equations
  Realisation realisation = Realisation::kCompanion;

  DiagramLimits limits() const;
};

enum class ConverterAction {
  kConvert,  // the diagram of the operands
  kHelp,     // --help or -h, the first of these and --version given
  kVersion,  // --version
};

struct ConverterCommand {
  ConverterAction action = ConverterAction::kConvert;
  ConverterOptions options;
  // DIAGRAM and MATFILE; any after them are not used.
  std::vector<std::string> operands;
};

// Reads `args`, the arguments without the program's name. --help and
// --version end the reading, so that what follows them does not matter. Fails
// with the argument itself as the message for one that is no option of
// zorvante's, a flag given a value ("--no-limits=1") included, and with
// "--realisation VALUE" for a value that names no realisation.
Result<ConverterCommand> readConverterCommand(const std::vector<std::string>& args);
