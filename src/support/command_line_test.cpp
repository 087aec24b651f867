/*
 * Tests parseCommandLine mainly through tables: each row holds the arguments and either what
 * should be read from them or the fault expected. A helper turns the parsed options back into text
 * so that rows can state them as plain strings. The first table covers the grammar under both
 * option orders. A second, with its own option table, covers options that end the reading and the
 * report of the refused argument, while a separate test covers lookup by name.
 */
#include "support/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_name.h"

namespace {

// A program with a flag, an option with a value, a short option with a value
// and a flag with an alias.
const std::vector<OptionSpec> kTable = {
    {"--tf", false, ""},
    {"--diagram", true, ""},
    {"-o", true, ""},
    {"--help", false, "-h"},
};

// One row of the grammar table. When an error is expected, the options and operands are not
// compared and stay empty.
struct Case {
  const char* what;
  std::vector<std::string> args;
  OptionOrder order;
  // What is read: the options as NAME or NAME=VALUE, and the operands.
  std::vector<std::string> options;
  std::vector<std::string> operands;
  // Compared whole with the parser's message, so changing the wording there means changing these
  // rows.
  const char* error;  // empty when the command line is right
};

// Keeps the order and repeats of the options: "--tf -o a --tf" comes back as "--tf", "-o=a",
// "--tf".
std::vector<std::string> written(const CommandLine& line) {
  std::vector<std::string> options;
  for (const GivenOption& option : line.options) {
    // Tests whether a value is present, not whether it is empty: "--diagram=" gives "--diagram=",
    // while a flag gives its bare name.
    options.push_back(option.value ? option.name + "=" + *option.value : option.name);
  }
  return options;
}

const OptionOrder kAny = OptionOrder::kAnywhere;
const OptionOrder kFirst = OptionOrder::kBeforeOperands;

// In "value that looks like an option", "--diagram" takes "--tf" as its value, so no separate
// "--tf" option is expected. In "first fault wins", the unknown "--bogus" stops the parser before
// it can notice that "--diagram" lacks a value.
const Case kCases[] = {
    {"nothing", {}, kAny, {}, {}, ""},
    {"value after equals", {"--diagram=a.dia", "x.mat"}, kAny, {"--diagram=a.dia"}, {"x.mat"}, ""},
    {"value as the next argument", {"--diagram", "a.dia"}, kAny, {"--diagram=a.dia"}, {}, ""},
    {"value with an equals sign in it", {"--diagram=a=b"}, kAny, {"--diagram=a=b"}, {}, ""},
    {"empty value after equals", {"--diagram="}, kAny, {"--diagram="}, {}, ""},
    {"value that looks like an option", {"--diagram", "--tf"}, kAny, {"--diagram=--tf"}, {}, ""},
    {"short option and its value", {"-o", "p.png", "x"}, kAny, {"-o=p.png"}, {"x"}, ""},
    {"short option with a dash value", {"-o", "-"}, kAny, {"-o=-"}, {}, ""},
    {"alias as its option", {"x", "-h"}, kAny, {"--help"}, {"x"}, ""},
    {"options in the order given",
     {"--tf", "-o", "a", "--tf"},
     kAny,
     {"--tf", "-o=a", "--tf"},
     {},
     ""},
    {"options after the operand", {"x.mat", "--tf", "y"}, kAny, {"--tf"}, {"x.mat", "y"}, ""},
    {"double dash ends the options",
     {"--", "-x", "--tf", "--"},
     kAny,
     {},
     {"-x", "--tf", "--"},
     ""},
    {"dash is an operand", {"-", "--tf"}, kAny, {"--tf"}, {"-"}, ""},
    {"empty argument is an operand", {""}, kAny, {}, {""}, ""},
    {"unknown option", {"x", "--colour"}, kAny, {}, {}, "unknown option --colour"},
    {"unknown option with a value", {"--colour=red"}, kAny, {}, {}, "unknown option --colour=red"},
    {"unknown short option", {"-x"}, kAny, {}, {}, "unknown option -x"},
    {"short option takes no equals", {"-o=p.png"}, kAny, {}, {}, "unknown option -o=p.png"},
    {"triple dash", {"---"}, kAny, {}, {}, "unknown option ---"},
    {"no abbreviations", {"--diag", "a"}, kAny, {}, {}, "unknown option --diag"},
    {"missing value", {"x.mat", "--diagram"}, kAny, {}, {}, "--diagram needs a value"},
    {"missing short value", {"-o"}, kAny, {}, {}, "-o needs a value"},
    {"value given to a flag", {"--tf=yes"}, kAny, {}, {}, "--tf takes no value"},
    {"value given to an alias's flag", {"--help=all"}, kAny, {}, {}, "--help takes no value"},
    {"first fault wins", {"--bogus", "--diagram"}, kAny, {}, {}, "unknown option --bogus"},
    {"options before the operand",
     {"--tf", "a", "--tf", "-x"},
     kFirst,
     {"--tf"},
     {"a", "--tf", "-x"},
     ""},
    {"dash ends the options too", {"-", "--tf"}, kFirst, {}, {"-", "--tf"}, ""},
    {"double dash after the operand", {"a", "--"}, kFirst, {}, {"a", "--"}, ""},
    {"double dash before the operand", {"--", "--tf"}, kFirst, {}, {"--tf"}, ""},
};

class ParseCommandLine : public testing::TestWithParam<Case> {};

TEST_P(ParseCommandLine, ReadsTheGrammar) {
  const Case& c = GetParam();
  Result<CommandLine> line = parseCommandLine(c.args, kTable, c.order);
  // A first character other than the terminator means that an error is expected.
  if (*c.error) {
    ASSERT_FALSE(line.ok());
    EXPECT_EQ(line.error(), c.error);
    // A failed result holds no command line, so the comparisons below must not be reached.
    return;
  }
  ASSERT_TRUE(line.ok()) << line.error();
  EXPECT_EQ(written(*line), c.options);
  EXPECT_EQ(line->operands, c.operands);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest needs a distinct suffix for each row, made of letters,
                           // digits and underscores, so the descriptions must still differ after
                           // this conversion.
                           return zorvante_testing::testName(info.param.what);
                         });

TEST(CommandLine, KnowsWhichOptionsWereGiven) {
  Result<CommandLine> line = parseCommandLine({"-h", "x", "--diagram=d"}, kTable);
  ASSERT_TRUE(line.ok());
  EXPECT_TRUE(line->has("--help"));
  EXPECT_TRUE(line->has("--diagram"));
  // The parser stored "-h" as "--help", and has() compares stored names without consulting the
  // table.
  EXPECT_FALSE(line->has("-h")) << "the table's name only";
  EXPECT_FALSE(line->has("--tf"));
  // A flag has no value, even an empty one.
  EXPECT_EQ(line->options[0], (GivenOption{"--help", std::nullopt}));
}

}  // namespace

namespace {

// An option that ends the reading, as zorvante's --help: what follows is not
// read, right or wrong. And the argument at fault, for a program that words
// the fault its own way.
TEST(CommandLine, EndsReadingAndNamesTheArgumentRefused) {
  const std::vector<OptionSpec> table = {
      {"--stop", false, "-s", true}, {"--flag", false, ""}, {"--value", true, ""}};
  // One row of the second table. The arguments are always read with kBeforeOperands, so an operand
  // ahead of "--stop" turns "--stop" into an operand as well.
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> options;
    std::vector<std::string> operands;
    const char* refused;  // "" when the command line is right
  };
  // In the second row "-s" is stored as "--stop" and ends the reading, so the missing value of
  // "--value" goes unreported. In the third, "--bogus" comes before "--stop" and is still refused.
  const Row rows[] = {
      {{"--stop", "--bogus", "x"}, {"--stop"}, {}, ""},
      {{"--flag", "-s", "--value"}, {"--flag", "--stop"}, {}, ""},
      {{"--bogus", "--stop"}, {}, {}, "--bogus"},
      {{"--flag=1", "--stop"}, {}, {}, "--flag=1"},
      {{"--stop=1"}, {}, {}, "--stop=1"},
      {{"--value"}, {}, {}, "--value"},
      {{"-x"}, {}, {}, "-x"},
      {{"a", "--stop", "--bogus"}, {}, {"a", "--stop", "--bogus"}, ""},
      {{"--", "--stop"}, {}, {"--stop"}, ""},
  };
  for (const Row& row : rows) {
    // A marker that no row uses as an argument; finding it unchanged after a success shows that
    // the parser writes here only on a failure.
    std::string refused = "(unset)";
    Result<CommandLine> line =
        parseCommandLine(row.args, table, OptionOrder::kBeforeOperands, &refused);
    const std::string shown = testing::PrintToString(row.args);
    if (*row.refused) {
      EXPECT_FALSE(line.ok()) << shown;
      // The refused argument is the whole text as given, "--flag=1" and not just "--flag".
      EXPECT_EQ(refused, row.refused) << shown;
      continue;
    }
    ASSERT_TRUE(line.ok()) << shown << line.error();
    EXPECT_EQ(written(*line), row.options) << shown;
    EXPECT_EQ(line->operands, row.operands) << shown;
    EXPECT_EQ(refused, "(unset)") << shown;
  }
}

}  // namespace
