/*
 * Turns zorvante's arguments into an action, its options and the operands. The arguments are first
 * parsed against a fixed table, then the options found are applied to a command that starts from
 * its defaults. A failure carries just the refused text, not a full sentence.
 */
#include "driver/converter_options.h"

#include "support/command_line.h"

namespace {

const std::vector<OptionSpec>& converterTable() {
  static const std::vector<OptionSpec> table = {
      {"--help", false, "-h", true}, {"--version", false, "", true}, {"--no-limits", false, ""},
      {"--names", false, ""},        {"--locations", false, ""},     {"--realisation", true, ""},
  };
  return table;
}

}  // namespace

DiagramLimits ConverterOptions::limits() const { return DiagramLimits::choose(noLimits); }

Result<ConverterCommand> readConverterCommand(const std::vector<std::string>& args) {
  std::string refused;
  Result<CommandLine> line =
      parseCommandLine(args, converterTable(), OptionOrder::kBeforeOperands, &refused);
  // Whatever the grammar refuses, zorvante calls an unknown option, as it
  // always has.
  if (!line.ok()) return Failure{refused};
  ConverterCommand command;
  // Options are applied in list order, so where two set the same field, the later one stands.
  for (const GivenOption& option : line->options) {
    if (option.name == "--help") command.action = ConverterAction::kHelp;
    if (option.name == "--version") command.action = ConverterAction::kVersion;
    if (option.name == "--no-limits") command.options.noLimits = true;
    if (option.name == "--names") command.options.names = true;
    if (option.name == "--locations") command.options.locations = true;
    if (option.name == "--realisation") {
      // The table marks this option as taking a value, which the dereference relies on. The name
      // itself is checked here, not by the parser.
      const Result<Realisation> realisation = realisationNamed(*option.value);
      if (!realisation.ok()) return Failure{"--realisation " + *option.value};
      command.options.realisation = *realisation;
    }
  }
  command.operands = std::move(line->operands);
  return command;
}
