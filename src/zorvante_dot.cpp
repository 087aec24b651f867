// zorvante-dot DIAGRAM: prints a diagram file as a Graphviz DOT graph, for
// example  zorvante-dot servo.dia | dot -Tpng -o servo.png
#include <iostream>

#include "diagram/blocks.h"
#include "driver/fatal.h"
#include "driver/load_diagram.h"
#include "dot/dot_writer.h"

namespace {

constexpr int kDrawn = 0;
// No diagram to draw: the file is empty, missing or rejected.
constexpr int kNoDiagram = 1;
// A wrong command line, or a file that cannot be read.
constexpr int kFailure = 2;

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "Usage: zorvante-dot DIAGRAM" << std::endl;
    return kFailure;
  }
  // zorvante's messages go to standard error, so that standard output holds
  // nothing but the graph. Unlike zorvante, a drawing tool creates no file.
  const LoadedDiagram diagram = loadDiagram(argv[1], std::cerr, MissingDiagram::kReport);
  switch (diagram.status) {
    case DiagramLoad::kFatal:
      reportFatal(std::cerr, diagram.fatal);
      return kFailure;
    case DiagramLoad::kEmpty:
    case DiagramLoad::kRejected:
      return kNoDiagram;
    case DiagramLoad::kParsed:
      break;
  }
  writeDot(std::cout, theBlocks, std::cerr);
  std::cout.flush();
  return kDrawn;
}
