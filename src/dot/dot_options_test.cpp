/*
 * Takes raw arguments through the same two steps as the program, parsing with its option table and
 * then dotOptions, and compares the settings or the error line.
 */
#include "dot/dot_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Result<DotOptions> read(const std::vector<std::string>& args) {
  Result<CommandLine> line = parseCommandLine(args, dotProgram().options);
  // An unknown option ends here, before the operands are looked at.
  if (!line.ok()) return line.failure();
  return dotOptions(*line);
}

TEST(DotOptions, TakesOneDiagram) {
  struct Case {
    std::vector<std::string> args;
    const char* diagram;
    const char* error;  // "" when right
  };
  const Case cases[] = {
      {{"servo.dia"}, "servo.dia", ""},
      {{"-"}, "-", ""},
      {{"--", "-x.dia"}, "-x.dia", ""},
      {{"--", "--help"}, "--help", ""},
      {{"-x.dia"}, "", "unknown option -x.dia"},
      {{"--color=red", "a.dia"}, "", "unknown option --color=red"},
      {{}, "", "no diagram named"},
      {{"--"}, "", "no diagram named"},
      {{"a.dia", "b.dia"}, "", "one diagram only, got 2"},
      {{""}, "", "empty diagram name"},
  };
  for (const Case& c : cases) {
    Result<DotOptions> options = read(c.args);
    // A success is expected to have the error "", so this comparison also catches a line that is
    // accepted when it should fail.
    EXPECT_EQ(options.error(), c.error) << testing::PrintToString(c.args);
    if (options.ok()) {
      EXPECT_EQ(options->diagram, c.diagram) << testing::PrintToString(c.args);
    }
  }
}

}  // namespace
