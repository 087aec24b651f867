// zorvante-show [--long] [--diagram DIAGRAM] [--tf] [--json] FILE.mat: lists
// the variables of a MAT-file, the matrices of a system a, b, c, d labelled
// with the names of its signals; with --tf its transfer functions, zeros,
// poles, DC gains, eigenvalues and stability; with --json all of it for
// scripts.
#include <iostream>
#include <set>
#include <string>

#include "analysis/analysis.h"
#include "diagram/blocks.h"
#include "driver/fatal.h"
#include "driver/load_diagram.h"
#include "show/mat_printer.h"
#include "show/show_json.h"
#include "show/tf_report.h"
#include "system/signal_names.h"
#include "system/system_file.h"

namespace {

// Status for a file that cannot be shown, a diagram that gives no names, or
// names that do not fit the file.
constexpr int kFailed = 1;
// Status for a wrong command line.
constexpr int kUsage = 2;

struct Options {
  int digits = kShortDigits;
  std::string diagram;  // empty: no --diagram
  bool tf = false;
  bool json = false;
  std::string file;
};

bool parseOptions(int argc, char* argv[], Options& options) {
  bool haveFile = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--long") {
      options.digits = kLongDigits;
    } else if (arg == "--tf") {
      options.tf = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--diagram" && k + 1 < argc && argv[k + 1][0] != '\0') {
      options.diagram = argv[++k];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return false;
    } else if (haveFile || arg.empty()) {
      return false;
    } else {
      options.file = arg;
      haveFile = true;
    }
  }
  return haveFile;
}

int usage() {
  std::cerr << "Usage: zorvante-show [--long] [--diagram DIAGRAM] [--tf] [--json] FILE.mat"
            << std::endl;
  return kUsage;
}

int failed(const std::string& message) {
  std::cout.flush();
  std::cerr << "zorvante-show: " << message << std::endl;
  return kFailed;
}

// Parses the diagram `path` ("-" for standard input) into theBlocks with
// zorvante's parser; its messages go to standard error. A tool that only reads
// creates no file for a name that does not exist. False when it gives no
// diagram.
bool loadNames(const std::string& path) {
  const LoadedDiagram diagram = loadDiagram(path, std::cerr, MissingDiagram::kReport);
  if (diagram.status == DiagramLoad::kFatal) reportFatal(std::cerr, diagram.fatal);
  return diagram.status == DiagramLoad::kParsed;
}

// The listing, the matrices of the system labelled with `names`.
void printListing(const SystemFile& file, const SignalNames& names, int digits) {
  const std::vector<std::string>* rowNames[4] = {&names.states, &names.states, &names.outputs,
                                                 &names.outputs};
  const std::vector<std::string>* colNames[4] = {&names.states, &names.inputs, &names.states,
                                                 &names.inputs};
  std::set<std::string> labelled;
  for (size_t k = 0; k < file.variables.size(); ++k) {
    const MatVariable& v = file.variables[k];
    if (k > 0) std::cout << '\n';
    // The first a, b, c and d are the system, as readSystemFile takes them.
    const bool ofSystem = v.name.size() == 1 && v.name[0] >= 'a' && v.name[0] <= 'd';
    if (ofSystem && labelled.insert(v.name).second) {
      const int which = v.name[0] - 'a';
      printLabelled(std::cout, v, *rowNames[which], *colNames[which], digits);
    } else {
      printVariable(std::cout, v, digits);
    }
  }
}

int show(const Options& options) {
  const bool plain = !options.tf && !options.json;

  std::vector<MatVariable> readBeforeFault;
  Result<SystemFile> read = readSystemFile(options.file, &readBeforeFault);
  if (!read.ok()) {
    // What was read before a fault is still worth seeing.
    if (plain) printVariables(std::cout, readBeforeFault, options.digits);
    return failed(options.file + ": " + read.error());
  }
  const SystemFile& file = *read;
  if (!file.system) {
    if (plain && options.diagram.empty()) {
      printVariables(std::cout, file.variables, options.digits);
      return 0;
    }
    return failed(options.file + ": no system: the variables a, b, c and d are not all there");
  }
  const StateSpace& system = *file.system;

  SignalNames names = defaultNames(system);
  if (!options.diagram.empty()) {
    if (!loadNames(options.diagram)) return kFailed;
    names = diagramNames(theBlocks);
    std::string mismatch = namesMismatch(names, options.diagram, system, options.file);
    if (!mismatch.empty()) return failed(mismatch);
  }

  if (plain) {
    printListing(file, names, options.digits);
    return 0;
  }
  Result<Analysis> analysis = analyse(system, options.tf);
  if (!analysis.ok()) return failed(options.file + ": " + analysis.error());
  if (options.json) {
    std::cout << jsonDocument(system, names, *analysis, options.tf) << '\n';
  } else {
    writeTfReport(std::cout, *analysis, names, options.digits);
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  Options options;
  if (!parseOptions(argc, argv, options)) return usage();
  int status = show(options);
  // A listing that did not reach its reader is no success.
  std::cout.flush();
  if (!std::cout && status == 0) {
    std::cerr << "zorvante-show: cannot write standard output" << std::endl;
    status = kFailed;
  }
  return status;
}
