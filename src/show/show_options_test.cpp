/*
 * Checks how command lines become ShowOptions, and which message each wrong one gives. read sends
 * the arguments through the real parser with the program's own option table and then through
 * showOptions, so both stages are covered together. Most tests walk a table of cases and compare
 * the error first, then the settings if there are any. The last test holds the help and usage
 * texts against the option table.
 */
#include "show/show_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The settings of `args`, read as zorvante-show reads them.
Result<ShowOptions> read(const std::vector<std::string>& args) {
  // A failure of the parser, such as an unknown option, and one of showOptions come back in the
  // same form, so the tables need not say which stage refused the line.
  Result<CommandLine> line = parseCommandLine(args, showProgram().options);
  if (!line.ok()) return line.failure();
  return showOptions(*line);
}

// A plain aggregate, so that each row can be written as a braced list in the order of the fields.
// A new field has to be added in the same place in the rows.
struct Case {
  std::vector<std::string> args;
  // What is read: digits, diagram ("" for none), --tf, --json and the file.
  int digits;
  // An unset diagram is compared as "", which is unambiguous because an empty --diagram is
  // refused.
  const char* diagram;
  bool tf, json;
  const char* file;
  const char* error;  // "" when right
};

TEST(ShowOptions, ReadsTheCommandLine) {
  // The rows cover options after the file, both ways of giving a value, and the special operands:
  // "-" alone is a file name or a value, and after "--" even "-x.mat" is a file. In rows with an
  // error the other fields are only fillers.
  const Case cases[] = {
      {{"x.mat"}, 6, "", false, false, "x.mat", ""},
      {{"--diagram=d.dia", "x.mat"}, 6, "d.dia", false, false, "x.mat", ""},
      {{"x.mat", "--diagram", "d.dia", "--tf", "--json", "--long"},
       15,
       "d.dia",
       true,
       true,
       "x.mat",
       ""},
      {{"--diagram", "-", "x.mat"}, 6, "-", false, false, "x.mat", ""},
      {{"--diagram=a.dia", "--diagram=b.dia", "x.mat"}, 6, "b.dia", false, false, "x.mat", ""},
      {{"--tf", "--", "-x.mat"}, 6, "", true, false, "-x.mat", ""},
      {{"-"}, 6, "", false, false, "-", ""},
      {{"--bode", "x.mat"}, 0, "", false, false, "", "unknown option --bode"},
      {{"x.mat", "--diagram"}, 0, "", false, false, "", "--diagram needs a value"},
      {{"--diagram=", "x.mat"}, 0, "", false, false, "", "--diagram needs a value"},
      {{"--diagram", "", "x.mat"}, 0, "", false, false, "", "--diagram needs a value"},
      {{"--tf=yes", "x.mat"}, 0, "", false, false, "", "--tf takes no value"},
      {{}, 0, "", false, false, "", "no MAT-file named"},
      {{"--tf", "--long"}, 0, "", false, false, "", "no MAT-file named"},
      {{"a.mat", "b.mat"}, 0, "", false, false, "", "one MAT-file only, got 2"},
      {{""}, 0, "", false, false, "", "empty MAT-file name"},
  };
  for (const Case& c : cases) {
    // Adds the arguments to any failure message, since all rows share the same checks.
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result<ShowOptions> options = read(c.args);
    // Checked for good rows as well: error() is expected to be "" when the reading succeeds.
    EXPECT_EQ(options.error(), c.error);
    // A failed result has no settings to look at.
    if (!options.ok()) continue;
    EXPECT_EQ(options->digits, c.digits);
    EXPECT_EQ(options->diagram.value_or(""), c.diagram);
    EXPECT_EQ(options->tf, c.tf);
    EXPECT_EQ(options->json, c.json);
    EXPECT_EQ(options->matFile, c.file);
  }
}

TEST(ShowOptions, LoopNeedsADiagramAndNoFile) {
  // Rows with an error pin down the order of the checks too: "--loop P x.mat" has a file but is
  // told that the diagram is missing. The last row shows that a diagram alone does not make the
  // file optional; only --loop does.
  struct LoopCase {
    std::vector<std::string> args;
    const char* loop;  // "" for none
    const char* file;
    const char* error;
  } cases[] = {
      {{"--loop", "P", "--diagram", "d.dia"}, "P", "", ""},
      {{"--loop=P", "--diagram=d.dia", "--json", "x.mat"}, "P", "x.mat", ""},
      {{"--loop", "P", "x.mat"}, "", "", "--loop needs --diagram"},
      {{"--loop", "P"}, "", "", "--loop needs --diagram"},
      {{"--loop=", "--diagram=d.dia"}, "", "", "--loop needs a value"},
      {{"--loop", "P", "--diagram=d.dia", "--tf"}, "", "", "--loop and --tf do not go together"},
      {{"--loop", "P", "--diagram=d.dia", "a.mat", "b.mat"}, "", "", "one MAT-file only, got 2"},
      {{"--diagram=d.dia"}, "", "", "no MAT-file named"},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result<ShowOptions> options = read(c.args);
    EXPECT_EQ(options.error(), c.error);
    if (!options.ok()) continue;
    EXPECT_EQ(options->loop.value_or(""), c.loop);
    EXPECT_EQ(options->matFile, c.file);
  }
}

TEST(ShowOptions, ReadsTheRealisationByItsName) {
  // The first row checks the default and the third that the last of two values wins. The row with
  // "modal" fails, so its realisation is never compared.
  const struct {
    std::vector<std::string> args;
    Realisation realisation;
    const char* error;
  } cases[] = {
      {{"x.mat"}, Realisation::kCompanion, ""},
      {{"--realisation", "factors", "x.mat"}, Realisation::kFactors, ""},
      {{"--realisation=factors", "--realisation=companion", "x.mat"}, Realisation::kCompanion, ""},
      {{"--realisation", "modal", "x.mat"},
       Realisation::kCompanion,
       "--realisation: unknown realisation modal (companion or factors)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result<ShowOptions> options = read(c.args);
    EXPECT_EQ(options.error(), c.error);
    if (options.ok()) {
      EXPECT_EQ(options->realisation, c.realisation);
    }
  }
}

// --rlocus is a way of showing a loop: it needs one.
TEST(ShowOptions, RootLocusNeedsALoop) {
  Result<ShowOptions> options = read({"--rlocus", "--loop", "P", "--diagram", "d.dia", "--json"});
  // ASSERT stops the test here, as the lines below dereference the result.
  ASSERT_TRUE(options.ok()) << options.error();
  EXPECT_TRUE(options->rlocus);
  EXPECT_TRUE(options->json);
  EXPECT_EQ(options->loop, "P");
  EXPECT_FALSE(read({"--loop", "P", "--diagram", "d.dia"})->rlocus);
  EXPECT_EQ(read({"--rlocus", "x.mat"}).error(), "--rlocus needs --loop BLOCK");
  // A diagram does not replace the loop: the message is the same with and without it.
  EXPECT_EQ(read({"--rlocus", "--diagram", "d.dia", "x.mat"}).error(),
            "--rlocus needs --loop BLOCK");
  // With --loop present the --rlocus rule is met, and the next rule, that --loop needs a diagram,
  // is the one that fails.
  EXPECT_EQ(read({"--rlocus", "--loop", "P"}).error(), "--loop needs --diagram");
}

// The help says what every option does, and the usage line names each.
TEST(ShowOptions, HelpNamesEveryOption) {
  const ProgramInfo& program = showProgram();
  for (const OptionSpec& option : program.options) {
    // An option that takes a value and is not named here is expected to show DIAGRAM. A new option
    // with another placeholder therefore needs its own case; for options without a value the text
    // is dropped on the next line.
    const std::string value = option.name == "--loop"          ? " BLOCK"
                              : option.name == "--realisation" ? " R"
                                                               : " DIAGRAM";
    const std::string written = option.name + (option.takesValue ? value : "");
    // The two spaces before and the one after make the match cover the whole entry, so a longer
    // option that merely starts with the same letters does not count. For --loop the text sought
    // is "  --loop BLOCK ".
    EXPECT_NE(program.help.find("  " + written + " "), std::string::npos) << option.name;
    // The brackets do the same in the usage line, where each option stands as "[--tf]" or "[--loop
    // BLOCK]".
    EXPECT_NE(program.usage.find("[" + written + "]"), std::string::npos) << option.name;
  }
}

}  // namespace
