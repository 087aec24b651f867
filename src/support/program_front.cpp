#include "support/program_front.h"

#include "support/version.h"

ProgramStart startProgram(const ProgramInfo& program, const std::vector<std::string>& args,
                          std::ostream& out, std::ostream& err) {
  std::vector<OptionSpec> table = program.options;
  table.push_back({"--help", false, "-h"});
  table.push_back({"--version", false, ""});
  Result<CommandLine> line = parseCommandLine(args, table);
  if (!line.ok()) return {reportWrongCommandLine(program, line.error(), err), {}};
  for (const GivenOption& option : line->options) {
    if (option.name == "--help") {
      out << program.usage << "\n" << program.help << std::flush;
      return {kToolDone, {}};
    }
    if (option.name == "--version") {
      out << program.name << " " << kZorvanteVersion << std::endl;
      return {kToolDone, {}};
    }
  }
  return {std::nullopt, std::move(line).value()};
}

int reportWrongCommandLine(const ProgramInfo& program, const std::string& problem,
                           std::ostream& err) {
  err << program.name << ": " << problem << "\n" << program.usage << std::endl;
  return kWrongCommandLine;
}

int reportFailure(const ProgramInfo& program, const std::string& message, std::ostream& err) {
  if (!message.empty()) err << program.name << ": " << message << std::endl;
  return kToolFailed;
}

Result<std::string> oneOperand(const CommandLine& commandLine, const std::string& what) {
  const std::vector<std::string>& operands = commandLine.operands;
  if (operands.empty()) return Failure{"no " + what + " named"};
  if (operands.size() > 1) {
    return Failure{"one " + what + " only, got " + std::to_string(operands.size())};
  }
  if (operands[0].empty()) return Failure{"empty " + what + " name"};
  return operands[0];
}
