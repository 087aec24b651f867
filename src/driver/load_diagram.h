// Loading a diagram, the same way for zorvante and for every tool: read once
// (from a file, or from standard input for "-"), checked for emptiness, and
// parsed into theBlocks.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "text/diagram_input.h"
#include "text/diagram_limits.h"

enum class DiagramLoad {
  kParsed,    // theBlocks holds the connected blocks of the diagram
  kEmpty,     // empty or missing: for zorvante "// File is empty or doesn't exist" printed
  kRejected,  // the parser refused it; its messages printed
  kFatal,     // the diagram cannot be read; `fatal` says why
};

// What a program does with a diagram name that does not exist.
enum class MissingDiagram {
  kCreate,  // create it empty, as zorvante does
  // Create nothing, as the tools do, and print nothing for a diagram that is
  // missing or empty either: the tool says so itself, by `reason`.
  kRefuse,
};

struct LoadedDiagram {
  DiagramLoad status = DiagramLoad::kFatal;
  // The diagram's file, when it is a regular one, so that no output replaces it.
  std::optional<FileIdentity> identity;
  // For kFatal: the message to hand to reportFatal.
  std::string fatal;
  // For kEmpty and kFatal: why there is no diagram, as a tool writes it after
  // the diagram's name: "cannot open: No such file or directory", "not a
  // regular file", "cannot read: Is a directory", "larger than 16 MiB" or
  // "empty file".
  std::string reason;
  // For kRejected: the number, from 1, of the line whose statement was
  // refused (a factor line's own, a line too long), for --locations.
  size_t line = 0;
};

// Loads the diagram `name`, as large as `limits` allow; zorvante's messages go
// to `messages`.
LoadedDiagram loadDiagram(const std::string& name, std::ostream& messages, MissingDiagram missing,
                          const DiagramLimits& limits = DiagramLimits::original());
