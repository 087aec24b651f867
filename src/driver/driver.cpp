/*
 * Turns the program's arguments into an exit status. runDriver wraps run to catch exhausted
 * memory; run answers help, version and refused options itself and hands a conversion to convert.
 * There loadDiagram fills the global theBlocks, which diagramNames and generateStateEquations then
 * use, so loading has to come first. Ordinary messages go to out and fatal errors to err, and the
 * status returned is one of ExitStatus.
 */
#include "driver/driver.h"

#include <algorithm>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diagram/blocks.h"
#include "diagram/named_signals.h"
#include "driver/converter_options.h"
#include "driver/fatal.h"
#include "driver/load_diagram.h"
#include "support/help_footer.h"
#include "support/version.h"

// The parser tells keywords apart by position, so the order matters, and the number of entries
// must equal nBlockKeys, which loadDiagram passes along with the array. The extern declaration in
// driver.h gives this const array external linkage; without it the name would be local to this
// source and load_diagram.cpp could not link to it.
const char* const blockKeys[] = {
    "INPUT", "OUTPUT",  "SUMMER",  "FUNCTION", "CONSTANT", "INTEGRATOR", "ZERO",
    "POLE",  "NUMPOLY", "DENPOLY", "NUMTAU",   "DENTAU",   "NUMQUAD",    "DENQUAD",
};

namespace {

// Repeats facts that are set elsewhere, such as the default name in convert, the 16 MiB limit and
// the exit statuses, so a change to one of those needs a change here too.
const char kUsage[] =
    "Usage: zorvante [OPTION...] DIAGRAM [MATFILE]\n"
    "       zorvante --help | -h | --version\n"
    "\n"
    "Checks the block diagram in the file DIAGRAM and writes its state equations\n"
    "to MATFILE, a MATLAB MAT-file holding the matrices a, b, c and d.\n"
    "\n"
    "  DIAGRAM   the diagram file; - reads the diagram from standard input.\n"
    "            A file that does not exist is created empty.\n"
    "  MATFILE   the MAT-file to write, named exactly as given (default matlab.mat)\n"
    "  --        ends the options: the next argument is DIAGRAM, whatever it is\n"
    "\n"
    "Options, before DIAGRAM:\n"
    "  --no-limits  any number of blocks, summer inputs, factors and coefficients,\n"
    "               lines of any length; the diagram itself is still 16 MiB at most\n"
    "  --locations  after a rejected statement, \"  at DIAGRAM:LINE\" names its line\n"
    "  --names      the MAT-file also holds the signals' names: the text matrices\n"
    "               inputs, outputs and states\n"
    "  --realisation companion|factors\n"
    "               how each FUNCTION block becomes states: companion (the\n"
    "               default) multiplies its factors out, factors keeps them as\n"
    "               well-scaled sections in series\n"
    "\n"
    "Exit status: 0 no diagram, an empty one or a rejected one (also after --help\n"
    "and --version); 1 the diagram was accepted, and the last line says whether the\n"
    "state equations were written; 2 a fatal error or an unknown option.\n"
    "\n";

// The usage, then where the manual and the language reference are.
std::string help() { return kUsage + helpFooter("zorvante", runningExecutable()); }

// The run once the options are dealt with: operands[0] is the diagram.
int convert(const std::vector<std::string>& operands, const ConverterOptions& options,
            std::ostream& out, std::ostream& err) {
  // A missing name is not treated as fatal: the message goes to out and the status is 0, as for an
  // empty diagram.
  if (operands.empty()) {
    out << "File name describing block diagram is missing" << std::endl;
    return kNothingDone;
  }
  const std::string& diagramName = operands[0];
  // Operands after the second are ignored without a message.
  const std::string MATFileName = operands.size() > 1 ? operands[1] : "matlab.mat";

  const LoadedDiagram diagram =
      loadDiagram(diagramName, out, MissingDiagram::kCreate, options.limits());
  // Only kParsed goes on to the equations; the other outcomes return here, before the banner is
  // printed. The parser or loadDiagram has already written the messages for a rejected or empty
  // diagram, while a fatal one is still unreported.
  switch (diagram.status) {
    case DiagramLoad::kFatal:
      reportFatal(err, diagram.fatal);
      return kFatal;
    case DiagramLoad::kRejected:
      if (options.locations) out << "  at " << diagramName << ":" << diagram.line << std::endl;
      return kNothingDone;
    case DiagramLoad::kEmpty:
      return kNothingDone;
    case DiagramLoad::kParsed:
      break;
  }

  out << "ZORVANTE - Block diagram input for MATLAB" << std::endl;
  out << "State equations of a linear block diagram\n" << std::endl;

  // Names are taken from theBlocks after loading and before the equations are generated. The
  // optional lives until convert returns, so the pointer passed below stays valid during the call;
  // a null pointer means that no names were asked for.
  const std::optional<SignalNames> names =
      options.names ? std::optional<SignalNames>(diagramNames(theBlocks)) : std::nullopt;
  // Both cases that break end in status 1, so the last line printed is what tells a written file
  // from none. The identity goes along so that the output cannot replace the diagram it was read
  // from.
  switch (theBlocks.generateStateEquations(MATFileName, out, diagram.identity,
                                           names ? &*names : nullptr, options.realisation)) {
    case Generation::kGenerated:
      out << "Generated state equations in file " << MATFileName << std::endl;
      break;
    case Generation::kNotGenerated:
      out << "State equations could not be generated" << std::endl;
      out << "  shucks!" << std::endl;
      break;
    // Unlike kNotGenerated, this counts as fatal: the message goes to err and the status is 2,
    // although the diagram was accepted.
    case Generation::kUnsolvable:
      reportFatal(err, "Can't solve system of equations, matrix not successfully factored");
      return kFatal;
  }
  return kDiagramAccepted;
}

int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  // Skips the program's name. With argc 0 the start is argv + 0, which gives an empty range; argv
  // + 1 would lie beyond its end.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const Result<ConverterCommand> command = readConverterCommand(args);
  if (!command.ok()) {
    // The same help text goes to err here and to out for --help, so a refused option leaves
    // nothing on out.
    err << "zorvante: unknown option " << command.error() << "\n" << help() << std::flush;
    return kFatal;
  }
  switch (command->action) {
    case ConverterAction::kHelp:
      out << help() << std::flush;
      return kNothingDone;
    case ConverterAction::kVersion:
      out << "zorvante " << kZorvanteVersion << std::endl;
      return kNothingDone;
    case ConverterAction::kConvert:
      break;
  }
  return convert(command->operands, command->options, out, err);
}

}  // namespace

// Catches std::bad_alloc alone; other exceptions pass through to the caller.
int runDriver(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  // Memory can run out anywhere, in the standard library and in Eigen alike;
  // the run ends here. The MAT-file is renamed into place only once written
  // whole, so an existing one is untouched.
  try {
    return run(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    reportFatal(err, "Out of memory");
    return kFatal;
  }
}
