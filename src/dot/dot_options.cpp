/*
 * Supplies the option table that a command line is parsed with, then turns the parsed line into
 * settings: exactly one operand and one flag.
 */
#include "dot/dot_options.h"

const ProgramInfo& dotProgram() {
  static const ProgramInfo program = {
      "zorvante-dot",
      "Usage: zorvante-dot [--no-limits] DIAGRAM",
      "Prints a diagram as a Graphviz DOT graph: zorvante-dot d.dia | dot -Tpng -o d.png\n"
      "  DIAGRAM            the diagram file, drawn as written; - reads standard input\n"
      "  --no-limits        takes a diagram as large as zorvante --no-limits does\n",
      {{"--no-limits", false, ""}},
  };
  return program;
}

Result<DotOptions> dotOptions(const CommandLine& commandLine) {
  Result<std::string> diagram = oneOperand(commandLine, "diagram");
  // An operand error is passed on unchanged, so its wording comes from oneOperand.
  if (!diagram.ok()) return diagram.failure();
  return DotOptions{*diagram, commandLine.has("--no-limits")};
}
