/*
 * Drives readConverterCommand through a table of command lines and checks what
 * ConverterOptions::limits returns. A row gives the arguments and either the action, options and
 * operands expected or the text of the refusal. The options are compared as a short string of
 * letters built by lettersOf, so one comparison covers all four of them.
 */
#include "driver/converter_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// When refused is not empty, action, options and operands are placeholders that the test does not
// compare.
struct Row {
  std::vector<std::string> args;
  ConverterAction action;
  // The options given, as letters: n --no-limits, a --names, l --locations,
  // f --realisation factors.
  const char* options;
  std::vector<std::string> operands;
  const char* refused;  // "" when the command line is right
};

// The letters come out in the fixed order n, a, l, f, whatever order the options were given in:
// --locations --names --no-limits gives "nal". The default realisation adds no letter, so a row
// expecting "" also checks for companion.
std::string lettersOf(const ConverterOptions& options) {
  return std::string(options.noLimits ? "n" : "") + (options.names ? "a" : "") +
         (options.locations ? "l" : "") + (options.realisation == Realisation::kFactors ? "f" : "");
}

const ConverterAction kConvert = ConverterAction::kConvert;
const ConverterAction kHelp = ConverterAction::kHelp;
const ConverterAction kVersion = ConverterAction::kVersion;

// A lone "-" and an empty argument count as operands, although "-x" is refused. In the refusals,
// "--realisation=" has an empty value and so ends in a space, while "--realisation" as the last
// argument has no value and ends without one.
const Row kRows[] = {
    {{}, kConvert, "", {}, ""},
    {{"d.dia"}, kConvert, "", {"d.dia"}, ""},
    {{"d.dia", "o.mat", "x"}, kConvert, "", {"d.dia", "o.mat", "x"}, ""},
    {{"--no-limits", "d.dia"}, kConvert, "n", {"d.dia"}, ""},
    {{"--locations", "--names", "--no-limits", "-", "o.mat"}, kConvert, "nal", {"-", "o.mat"}, ""},
    {{"--no-limits", "--no-limits", "d.dia"}, kConvert, "n", {"d.dia"}, ""},
    // The first operand ends the options: what follows is MATFILE.
    {{"d.dia", "--no-limits"}, kConvert, "", {"d.dia", "--no-limits"}, ""},
    {{"-", "--locations"}, kConvert, "", {"-", "--locations"}, ""},
    {{"--locations", "--", "--no-limits"}, kConvert, "l", {"--no-limits"}, ""},
    {{"--", "-x.dia", "--"}, kConvert, "", {"-x.dia", "--"}, ""},
    {{"--"}, kConvert, "", {}, ""},
    {{""}, kConvert, "", {""}, ""},
    // --help and --version end the reading, right or wrong what follows.
    {{"--help"}, kHelp, "", {}, ""},
    {{"-h", "--bogus"}, kHelp, "", {}, ""},
    {{"--no-limits", "--version", "-h"}, kVersion, "n", {}, ""},
    {{"--help", "--version"}, kHelp, "", {}, ""},
    {{"--", "--help"}, kConvert, "", {"--help"}, ""},
    // Anything else that starts with "-" is refused, by itself.
    {{"-x", "out.mat"}, kConvert, "", {}, "-x"},
    {{"--hlep"}, kConvert, "", {}, "--hlep"},
    {{"--bogus", "--help"}, kConvert, "", {}, "--bogus"},
    {{"--no-limits=1", "d.dia"}, kConvert, "", {}, "--no-limits=1"},
    {{"--help=all"}, kConvert, "", {}, "--help=all"},
    {{"-h=1"}, kConvert, "", {}, "-h=1"},
    {{"--no-limit", "d.dia"}, kConvert, "", {}, "--no-limit"},
    {{"--locations", "-n", "d.dia"}, kConvert, "", {}, "-n"},
    // The realisation, in either form of a value; the last one given counts.
    {{"--realisation", "factors", "d.dia"}, kConvert, "f", {"d.dia"}, ""},
    {{"--realisation=factors", "--no-limits", "d.dia"}, kConvert, "nf", {"d.dia"}, ""},
    {{"--realisation", "companion", "d.dia"}, kConvert, "", {"d.dia"}, ""},
    {{"--realisation=factors", "--realisation=companion", "d"}, kConvert, "", {"d"}, ""},
    {{"--realisation", "Factors", "d.dia"}, kConvert, "", {}, "--realisation Factors"},
    {{"--realisation=", "d.dia"}, kConvert, "", {}, "--realisation "},
    {{"--realisation"}, kConvert, "", {}, "--realisation"},
};

TEST(ConverterCommand, ReadsOptionsBeforeTheDiagram) {
  for (const Row& row : kRows) {
    const std::string shown = testing::PrintToString(row.args);
    Result<ConverterCommand> command = readConverterCommand(row.args);
    // The first character is '\0' exactly when refused is "".
    if (*row.refused) {
      ASSERT_FALSE(command.ok()) << shown;
      EXPECT_EQ(command.error(), row.refused) << shown;
      // A failed result holds no command, so the checks below must be skipped.
      continue;
    }
    // Has to be an ASSERT: the lines below reach into the command, which exists only on success.
    // The arguments are printed because the rows share one test.
    ASSERT_TRUE(command.ok()) << shown << command.error();
    EXPECT_EQ(command->action, row.action) << shown;
    EXPECT_EQ(lettersOf(command->options), row.options) << shown;
    EXPECT_EQ(command->operands, row.operands) << shown;
  }
}

TEST(ConverterOptions, NoLimitsLiftsEveryLimit) {
  ConverterOptions options;
  const DiagramLimits original = options.limits();
  EXPECT_EQ(original.blocks, 8u);
  EXPECT_EQ(original.lineLength, 130u);
  options.noLimits = true;
  const DiagramLimits none = options.limits();
  // The fields are listed by hand, so a limit added to DiagramLimits is checked here only once it
  // is added to this list.
  for (size_t limit :
       {none.lineLength, none.blocks, none.summerInputs, none.factors, none.coefficients}) {
    EXPECT_EQ(limit, DiagramLimits::kNone);
  }
}

}  // namespace
