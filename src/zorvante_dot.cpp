// zorvante-dot [--no-limits] DIAGRAM: prints a diagram file as a Graphviz DOT graph, for
// example  zorvante-dot servo.dia | dot -Tpng -o servo.png
#include <iostream>
#include <string>
#include <vector>

#include "diagram/blocks.h"
#include "dot/dot_options.h"
#include "dot/dot_writer.h"
#include "support/program_front.h"
#include "support/result.h"
#include "system/diagram_names.h"

int main(int argc, char* argv[]) {
  return runProgram(dotProgram(), argc, argv, [](const CommandLine& commandLine) -> int {
    const Result<DotOptions> options = dotOptions(commandLine);
    if (!options.ok()) return reportWrongCommandLine(dotProgram(), options.error(), std::cerr);
    // zorvante's messages go to standard error, so that standard output holds
    // nothing but the graph. Unlike zorvante, a drawing tool creates no file.
    const Status loaded =
        loadToolDiagram(options->diagram, std::cerr, DiagramLimits::choose(options->noLimits));
    if (!loaded.ok()) return reportFailure(dotProgram(), loaded.error(), std::cerr);
    writeDot(std::cout, theBlocks, std::cerr);
    return kToolDone;
  });
}
