/*
 * Holds the program's usage, help and option table, and turns a parsed command line into
 * ShowOptions. showOptions first takes in the options one by one, then checks which of them may
 * stand together, and last reads the file operand. The first failure ends the reading and is
 * returned as one line. The parser must have used the table from showProgram, because the reading
 * relies on its marks for which options carry a value.
 */
#include "show/show_options.h"

const ProgramInfo& showProgram() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const ProgramInfo program = {
      "zorvante-show",
      "Usage: zorvante-show [--long] [--diagram DIAGRAM] [--no-limits] [--realisation R] [--tf] "
      "[--json] [--loop BLOCK] [--rlocus] [--step-info] [--modes] FILE.mat",
      "Lists the variables of a MAT-file, the system a, b, c, d with its signals named.\n"
      "  --long             15 significant digits instead of 6\n"
      "  --diagram DIAGRAM  names the signals after the diagram's INPUT, OUTPUT and FUNCTION\n"
      "                     blocks (default: u1..., y1..., x1...)\n"
      "  --no-limits        takes a diagram as large as zorvante --no-limits does\n"
      "  --realisation R    the diagram realised as zorvante --realisation R does (companion\n"
      "                     or factors): generates the system for --loop; the states'\n"
      "                     names are the same either way\n"
      "  --tf               instead, every transfer function with its zeros, poles and DC\n"
      "                     gain, the eigenvalues of a and the stability\n"
      "  --json             the system, its eigenvalues and stability (with --tf the\n"
      "                     transfer functions too) as one JSON document\n"
      "  --loop BLOCK       instead, the loop of DIAGRAM opened at BLOCK: its transfer, gain,\n"
      "                     phase, delay and disk margins, sensitivities and bandwidth;\n"
      "                     FILE.mat, if given, holds the whole diagram's system, else it is\n"
      "                     generated from DIAGRAM\n"
      "  --rlocus           with --loop: the root locus of 1 + k L = 0 instead, the gains k\n"
      "                     for which the closed loop is stable and where it crosses the axis\n"
      "  --step-info        instead, every channel's rise and settling time, overshoot,\n"
      "                     undershoot, peak and final value of its step response\n"
      "  --modes            instead (or as well), every eigenvalue, whether each input\n"
      "                     steers it and each output sees it, and the modes a minimal\n"
      "                     realisation drops, named by their blocks with --diagram\n",
      {{"--long", false, ""},
       {"--diagram", true, ""},
       {"--tf", false, ""},
       {"--json", false, ""},
       {"--no-limits", false, ""},
       {"--loop", true, ""},
       {"--realisation", true, ""},
       {"--rlocus", false, ""},
       {"--step-info", false, ""},
       {"--modes", false, ""}},
  };
  return program;
}

Result<ShowOptions> showOptions(const CommandLine& commandLine) {
  ShowOptions options;
  // Options are taken in the order given, so a repeated one overwrites the earlier:
  // --diagram=a.dia --diagram=b.dia leaves b.dia. A name without a branch here is passed over
  // silently, so a new entry in the table needs a branch too.
  for (const GivenOption& option : commandLine.options) {
    if (option.name == "--long") {
      options.digits = kLongDigits;
    } else if (option.name == "--tf") {
      options.tf = true;
    } else if (option.name == "--json") {
      options.json = true;
    } else if (option.name == "--no-limits") {
      options.noLimits = true;
    } else if (option.name == "--diagram") {
      // The value can be dereferenced because the table marks --diagram as taking one. It may
      // still be empty, as in "--diagram=", which would otherwise count as a diagram that was
      // given.
      if (option.value->empty()) return Failure{"--diagram needs a value"};
      options.diagram = *option.value;
    } else if (option.name == "--realisation") {
      // An unknown name fails in realisationNamed, and the option's name is put before its
      // message.
      Result<Realisation> realisation = realisationNamed(*option.value);
      if (!realisation.ok()) return Failure{"--realisation: " + realisation.error()};
      options.realisation = *realisation;
    } else if (option.name == "--rlocus") {
      options.rlocus = true;
    } else if (option.name == "--step-info") {
      options.stepInfo = true;
    } else if (option.name == "--modes") {
      options.modes = true;
    } else if (option.name == "--loop") {
      if (option.value->empty()) return Failure{"--loop needs a value"};
      options.loop = *option.value;
    }
  }
  // The checks on combinations wait until the whole line is read, so the order of the options does
  // not matter.
  if (options.rlocus && !options.loop) return Failure{"--rlocus needs --loop BLOCK"};
  // Each of the two views excludes --loop and --tf, but they do not exclude each other. With both
  // chosen, a clash is reported for --step-info, the first in the list.
  for (const auto& [view, chosen] :
       {std::pair{"--step-info", options.stepInfo}, std::pair{"--modes", options.modes}}) {
    if (!chosen) continue;
    if (options.loop) return Failure{std::string("--loop and ") + view + " do not go together"};
    if (options.tf) return Failure{std::string(view) + " and --tf do not go together"};
  }
  if (options.loop) {
    // Comes before the --tf check, so a line that breaks both rules is told about the missing
    // diagram.
    if (!options.diagram) return Failure{"--loop needs --diagram"};
    if (options.tf) return Failure{"--loop and --tf do not go together"};
    // The system can come from the diagram itself.
    if (commandLine.operands.empty()) return options;
  }
  // Reached without --loop, where a file is required, and with --loop when an operand was given.
  // Either way there must be exactly one, so two files fail even with --loop.
  Result<std::string> file = oneOperand(commandLine, "MAT-file");
  if (!file.ok()) return file.failure();
  options.matFile = *file;
  return options;
}
