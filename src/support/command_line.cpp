/*
 * Reads the arguments once from left to right, sorting them into operands and options checked
 * against the caller's table. Options are stored under the table's name, so later lookups need no
 * aliases. The first fault ends the pass with a message and no partial result.
 */
#include "support/command_line.h"

#include <algorithm>
#include <utility>

namespace {

// The size test leaves "-" and the empty string as operands; "--" passes and is handled in the
// loop.
bool isOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

const OptionSpec* find(const std::vector<OptionSpec>& table, const std::string& name) {
  auto named = [&name](const OptionSpec& spec) {
    return spec.name == name || (!spec.alias.empty() && spec.alias == name);
  };
  auto it = std::find_if(table.begin(), table.end(), named);
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

bool CommandLine::has(const std::string& name) const {
  return std::any_of(options.begin(), options.end(),
                     [&name](const GivenOption& option) { return option.name == name; });
}

Result<CommandLine> parseCommandLine(const std::vector<std::string>& args,
                                     const std::vector<OptionSpec>& table, OptionOrder order,
                                     std::string* refused) {
  auto refuse = [refused](const std::string& arg, std::string why) {
    if (refused) *refused = arg;
    return Failure{std::move(why)};
  };
  CommandLine line;
  bool optionsEnded = false;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (optionsEnded || !isOption(arg)) {
      line.operands.push_back(arg);
      optionsEnded = optionsEnded || order == OptionOrder::kBeforeOperands;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Only a long option carries its value after "=": "-o=x" is no "-o".
    const size_t equals = arg.compare(0, 2, "--") == 0 ? arg.find('=') : std::string::npos;
    // With no equals sign the length is npos and the whole argument is looked up; "--diagram=a=b"
    // splits at its first "=" into "--diagram" and "a=b".
    const OptionSpec* spec = find(table, arg.substr(0, equals));
    if (!spec) return refuse(arg, "unknown option " + arg);
    GivenOption given{spec->name, std::nullopt};
    if (equals != std::string::npos) {
      if (!spec->takesValue) return refuse(arg, spec->name + " takes no value");
      given.value = arg.substr(equals + 1);
    } else if (spec->takesValue) {
      if (k + 1 == args.size()) return refuse(arg, spec->name + " needs a value");
      // Takes the next argument unexamined, even "--" or another option's name, and moves the loop
      // past it.
      given.value = args[++k];
    }
    line.options.push_back(std::move(given));
    if (spec->endsReading) break;
  }
  return line;
}
