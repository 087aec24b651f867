/*
 * Turns a diagram file into signal names by way of the global theBlocks. toolSignalNames picks the
 * source of the names; diagramSignalNames loads, names and checks, in that order, and returns the
 * first failure unchanged.
 */
#include "system/diagram_names.h"

#include "diagram/blocks.h"
#include "driver/load_diagram.h"

Status loadToolDiagram(const std::string& name, std::ostream& messages,
                       const DiagramLimits& limits) {
  const LoadedDiagram diagram = loadDiagram(name, messages, MissingDiagram::kRefuse, limits);
  switch (diagram.status) {
    case DiagramLoad::kParsed:
      return {};
    case DiagramLoad::kRejected:
      return Failure{""};
    case DiagramLoad::kEmpty:
    case DiagramLoad::kFatal:
      break;
  }
  // Reached for kEmpty and kFatal alike: the loader's reason follows the name as given, as in
  // "d.dia: empty file".
  return Failure{name + ": " + diagram.reason};
}

Result<SignalNames> diagramSignalNames(const std::string& diagram, const StateSpace& system,
                                       const std::string& systemFile, std::ostream& messages,
                                       const DiagramLimits& limits) {
  Status loaded = loadToolDiagram(diagram, messages, limits);
  if (!loaded.ok()) return loaded.failure();
  // Reads the global the load has just filled, so it must come after the check of `loaded`. The
  // blocks stay there when this returns, on failure too.
  SignalNames names = diagramNames(theBlocks);
  Status fits = namesFit(names, diagram, system, systemFile);
  if (!fits.ok()) return fits.failure();
  return names;
}

Result<SignalNames> toolSignalNames(const std::optional<std::string>& diagram,
                                    const SystemFile& file, const std::string& systemFile,
                                    std::ostream& messages, std::vector<std::string>& notes,
                                    const DiagramLimits& limits) {
  // A diagram named on the command line is the user's choice: the file's own
  // names are not even looked at.
  if (diagram) return diagramSignalNames(*diagram, *file.system, systemFile, messages, limits);
  // Only this path can add to `notes`; `messages` and `limits` serve the diagram alone.
  return fileNames(file.variables, *file.system, notes);
}
