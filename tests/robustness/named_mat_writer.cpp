// named_mat_writer DIAGRAM MATFILE: the MAT-file zorvante writes with the
// names of the signals, for the checks of real readers until the converter's
// command line asks for it. It loads and generates as zorvante does; its exit
// status is 1 when the file is written, 0 otherwise.
#include <iostream>

#include "diagram/blocks.h"
#include "diagram/named_signals.h"
#include "driver/load_diagram.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: named_mat_writer DIAGRAM MATFILE\n";
    return 2;
  }
  const LoadedDiagram diagram = loadDiagram(argv[1], std::cout, MissingDiagram::kRefuse);
  if (diagram.status != DiagramLoad::kParsed) return 0;
  const SignalNames names = diagramNames(theBlocks);
  const Generation made =
      theBlocks.generateStateEquations(argv[2], std::cout, diagram.identity, &names);
  return made == Generation::kGenerated ? 1 : 0;
}
