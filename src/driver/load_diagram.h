// Loading a diagram, the same way for zorvante and for every tool: read once
// (from a file, or from standard input for "-"), checked for emptiness, and
// parsed into theBlocks.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "text/diagram_input.h"

enum class DiagramLoad {
  kParsed,    // theBlocks holds the connected blocks of the diagram
  kEmpty,     // empty or missing: "// File is empty or doesn't exist" printed
  kRejected,  // the parser refused it; its messages printed
  kFatal,     // the diagram cannot be read; `fatal` says why
};

// What a tool does with a diagram name that does not exist.
enum class MissingDiagram {
  kCreate,  // create it empty, as zorvante does
  kReport,  // report it as empty and create nothing
};

struct LoadedDiagram {
  DiagramLoad status = DiagramLoad::kFatal;
  // The diagram's file, when it is a regular one, so that no output replaces it.
  std::optional<FileIdentity> identity;
  // For kFatal: the message to hand to reportFatal.
  std::string fatal;
};

// Loads the diagram `name`; zorvante's messages go to `messages`.
LoadedDiagram loadDiagram(const std::string& name, std::ostream& messages, MissingDiagram missing);
