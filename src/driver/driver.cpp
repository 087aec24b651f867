#include "driver/driver.h"

#include <new>
#include <ostream>
#include <string>

#include "diagram/blocks.h"
#include "driver/fatal.h"
#include "driver/load_diagram.h"
#include "support/version.h"

const char* const blockKeys[] = {
    "INPUT", "OUTPUT",  "SUMMER",  "FUNCTION", "CONSTANT", "INTEGRATOR", "ZERO",
    "POLE",  "NUMPOLY", "DENPOLY", "NUMTAU",   "DENTAU",   "NUMQUAD",    "DENQUAD",
};

namespace {

const char kUsage[] =
    "Usage: zorvante DIAGRAM [MATFILE]\n"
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
    "Exit status: 0 no diagram, an empty one or a rejected one (also after --help\n"
    "and --version); 1 the diagram was accepted, and the last line says whether the\n"
    "state equations were written; 2 a fatal error or an unknown option.\n"
    "\n"
    "Manual: man zorvante (in the source tree: man -l docs/zorvante.1).\n"
    "The diagram language: docs/language.md.\n";

// The run once the options are dealt with: argv[first] is the diagram.
int convert(int argc, const char* const argv[], int first, std::ostream& out, std::ostream& err) {
  if (argc <= first) {
    out << "File name describing block diagram is missing" << std::endl;
    return kNothingDone;
  }
  const std::string MATFileName = argc > first + 1 ? argv[first + 1] : "matlab.mat";

  const LoadedDiagram diagram = loadDiagram(argv[first], out, MissingDiagram::kCreate);
  switch (diagram.status) {
    case DiagramLoad::kFatal:
      reportFatal(err, diagram.fatal);
      return kFatal;
    case DiagramLoad::kEmpty:
    case DiagramLoad::kRejected:
      return kNothingDone;
    case DiagramLoad::kParsed:
      break;
  }

  out << "ZORVANTE - Block diagram input for MATLAB" << std::endl;
  out << "State equations of a linear block diagram\n" << std::endl;

  switch (theBlocks.generateStateEquations(MATFileName, out, diagram.identity)) {
    case Generation::kGenerated:
      out << "Generated state equations in file " << MATFileName << std::endl;
      break;
    case Generation::kNotGenerated:
      out << "State equations could not be generated" << std::endl;
      out << "  shucks!" << std::endl;
      break;
    case Generation::kUnsolvable:
      reportFatal(err, "Can't solve system of equations, matrix not successfully factored");
      return kFatal;
  }
  return kDiagramAccepted;
}

// Only a first argument can be an option; "-" alone is standard input.
int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  const std::string first = argc >= 2 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    out << kUsage << std::flush;
    return kNothingDone;
  }
  if (first == "--version") {
    out << "zorvante " << kZorvanteVersion << std::endl;
    return kNothingDone;
  }
  if (first == "--") return convert(argc, argv, 2, out, err);
  if (first.size() > 1 && first[0] == '-') {
    err << "zorvante: unknown option " << first << "\n" << kUsage << std::flush;
    return kFatal;
  }
  return convert(argc, argv, 1, out, err);
}

}  // namespace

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
