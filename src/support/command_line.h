// The grammar of every program's command line, so that all of them read it
// the same way:
//
// - An argument that starts with "-", but "-" alone, is an option; anything
//   else is an operand. "-" is an operand (for most programs standard input).
// - "--" ends the options: every argument after it is an operand.
// - An option that takes a value takes it as "--name VALUE" or
//   "--name=VALUE"; a short one ("-o") as "-o VALUE" only. The value may
//   start with "-".
// - Options and operands come in any order, or with OptionOrder::
//   kBeforeOperands the first operand ends the options.
// - An option marked `endsReading` (zorvante's --help) ends the reading: the
//   arguments after it are not looked at, right or wrong.
//
// The parser only reads the grammar; what a value means, and which operands a
// program needs, is the program's to check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/result.h"

// One option a program takes.
struct OptionSpec {
  std::string name;  // "--diagram", or a short one, "-o"
  bool takesValue = false;
  std::string alias;  // another name for it, "-h" for "--help"; empty for none
  bool endsReading = false;
};

enum class OptionOrder {
  kAnywhere,        // options and operands mixed
  kBeforeOperands,  // the first operand ends the options
};

// An option as given.
struct GivenOption {
  std::string name;                  // the table's name, also when its alias was given
  std::optional<std::string> value;  // set exactly when the option takes a value

  bool operator==(const GivenOption& other) const {
    return name == other.name && value == other.value;
  }
};

struct CommandLine {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // in the order given

  // Whether the option `name` (the table's name) was given.
  bool has(const std::string& name) const;
};

// Reads `args`, the arguments without the program's name, against `table`.
// Fails with one line: "unknown option ARG", "NAME needs a value" (the last
// argument is an option that takes one) or "NAME takes no value"
// ("--flag=VALUE"). On a failure the argument at fault is stored in
// `refused`, when given.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& args,
                                     const std::vector<OptionSpec>& table,
                                     OptionOrder order = OptionOrder::kAnywhere,
                                     std::string* refused = nullptr);
