// zorvante-show [--long] [--diagram DIAGRAM] [--tf] [--json] FILE.mat: lists
// the variables of a MAT-file, the matrices of a system a, b, c, d labelled
// with the names of its signals (from DIAGRAM, else from the text matrices
// inputs, outputs and states of the file); with --tf its transfer functions, zeros,
// poles, DC gains, eigenvalues and stability; with --json all of it for
// scripts. With --loop BLOCK --diagram DIAGRAM [FILE.mat] instead the loop of
// the diagram opened at BLOCK and its margins, with --rlocus its root locus.
// With --step-info every channel's step figures, with --modes the modes and
// what a minimal realisation drops (with --json as one document).
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/modes.h"
#include "diagram/blocks.h"
#include "loop/loop_at.h"
#include "show/loop_report.h"
#include "show/mat_printer.h"
#include "show/modes_report.h"
#include "show/rlocus_report.h"
#include "show/show_json.h"
#include "show/show_options.h"
#include "show/step_info_report.h"
#include "show/tf_report.h"
#include "support/program_front.h"
#include "system/diagram_names.h"
#include "system/signal_names.h"
#include "system/system_file.h"

namespace {

int failed(const std::string& message) { return reportFailure(showProgram(), message, std::cerr); }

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

// The loop of the diagram opened at the block; the whole diagram's system is
// FILE.mat's when one is given, which must fit the diagram.
int showLoop(const ShowOptions& options) {
  const LoopRequest request{*options.loop, *options.diagram,
                            DiagramLimits::choose(options.noLimits), options.realisation};
  Result<LoopAt> loop = loopAt(request, std::cerr);
  if (!loop.ok()) return failed(loop.error());
  StateSpace whole = loop->whole;
  if (!options.matFile.empty()) {
    Result<SystemFile> read = readSystemFile(options.matFile);
    if (!read.ok()) return failed(options.matFile + ": " + read.error());
    for (const std::string& note : read->notes) {
      std::cerr << showProgram().name << ": " << options.matFile << ": " << note << '\n';
    }
    if (!read->system)
      return failed(options.matFile + ": no system: the variables a, b, c and d are not all there");
    Status fits = namesFit(loop->names, *options.diagram, *read->system, options.matFile);
    if (!fits.ok()) return failed(fits.error());
    whole = *read->system;
  }
  if (options.rlocus) {
    Result<RootLocusFacts> facts = rootLocusFacts(loop->loop);
    if (!facts.ok())
      return failed(*options.diagram + ": the loop at " + *options.loop + ": " + facts.error());
    const RlocusReport rlocus{*options.loop, *facts};
    if (options.json) {
      std::cout << rlocusJsonDocument(rlocus) << '\n';
    } else {
      writeRlocusReport(std::cout, rlocus, options.digits);
    }
    return kToolDone;
  }
  Result<LoopReport> report = loopReport(*loop, whole);
  if (!report.ok())
    return failed(*options.diagram + ": the loop at " + *options.loop + ": " + report.error());
  if (options.json) {
    std::cout << loopJsonDocument(*report) << '\n';
  } else {
    writeLoopReport(std::cout, *report, options.digits);
  }
  return kToolDone;
}

// The design views of the system: its step figures, its modes, or both.
int showDesign(const ShowOptions& options, const StateSpace& system, const SignalNames& names) {
  if (!system.a.allFinite() || !system.b.allFinite() || !system.c.allFinite() ||
      !system.d.allFinite())
    return failed(options.matFile + ": the system holds values that are not finite");
  nlohmann::ordered_json doc;
  if (options.stepInfo) {
    Result<std::vector<StepInfo>> infos = stepInfo(system);
    if (!infos.ok()) return failed(options.matFile + ": no step figures: " + infos.error());
    if (options.json) doc["step_info"] = stepInfoJson(*infos, names);
    if (!options.json) writeStepInfo(std::cout, *infos, names, options.digits);
  }
  if (options.modes) {
    Result<Modes> modes = systemModes(system);
    if (!modes.ok()) return failed(options.matFile + ": no modes: " + modes.error());
    // The diagram, when given, is in theBlocks: its blocks' zeros name cancellations.
    const ModesReport report = modesReport(*modes, names, options.diagram ? &theBlocks : nullptr);
    if (options.json) doc["modes"] = modesJson(report);
    if (!options.json && options.stepInfo) std::cout << '\n';
    if (!options.json) writeModesReport(std::cout, report, options.digits);
  }
  if (options.json) std::cout << doc.dump() << '\n';
  return kToolDone;
}

int show(const ShowOptions& options) {
  if (options.loop) return showLoop(options);
  const bool plain = !options.tf && !options.json && !options.stepInfo && !options.modes;

  std::vector<MatVariable> readBeforeFault;
  Result<SystemFile> read = readSystemFile(options.matFile, &readBeforeFault);
  if (!read.ok()) {
    // What was read before a fault is still worth seeing.
    if (plain) printVariables(std::cout, readBeforeFault, options.digits);
    return failed(options.matFile + ": " + read.error());
  }
  const SystemFile& file = *read;
  for (const std::string& note : file.notes) {
    std::cerr << showProgram().name << ": " << options.matFile << ": " << note << '\n';
  }
  if (!file.system) {
    if (plain && !options.diagram) {
      printVariables(std::cout, file.variables, options.digits);
      return kToolDone;
    }
    return failed(options.matFile + ": no system: the variables a, b, c and d are not all there");
  }
  const StateSpace& system = *file.system;

  std::vector<std::string> notes;
  Result<SignalNames> names = toolSignalNames(options.diagram, file, options.matFile, std::cerr,
                                              notes, DiagramLimits::choose(options.noLimits));
  if (!names.ok()) return failed(names.error());
  for (const std::string& note : notes) {
    std::cerr << showProgram().name << ": " << options.matFile << ": " << note << '\n';
  }

  if (options.stepInfo || options.modes) return showDesign(options, system, *names);
  if (plain) {
    printListing(file, *names, options.digits);
    return kToolDone;
  }
  Result<Analysis> analysis = analyse(system, options.tf);
  if (!analysis.ok()) return failed(options.matFile + ": " + analysis.error());
  if (options.json) {
    std::cout << jsonDocument(system, *names, *analysis, options.tf) << '\n';
  } else {
    writeTfReport(std::cout, *analysis, *names, options.digits);
  }
  return kToolDone;
}

}  // namespace

int main(int argc, char* argv[]) {
  return runProgram(showProgram(), argc, argv, [](const CommandLine& commandLine) {
    const Result<ShowOptions> options = showOptions(commandLine);
    if (!options.ok()) return reportWrongCommandLine(showProgram(), options.error(), std::cerr);
    return show(*options);
  });
}
