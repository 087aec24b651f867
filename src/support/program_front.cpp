/*
 * Carries a tool from its arguments to its exit status. Control goes from runProgram through
 * startAndWork to startProgram, which either settles the status or hands a parsed command line to
 * the tool's own work. Around that, runProgram lends std::cout another buffer and asks it for a
 * write error only after the last flush. The reporting functions return the status that fits their
 * message, so callers can return the result directly.
 */
#include "support/program_front.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

#include "support/checked_output.h"
#include "support/help_footer.h"
#include "support/version.h"

namespace {

// open gives the lowest free descriptor, so the upward order matters: when fd is reached, those
// below it are taken and /dev/null lands on fd itself. With 0 and 2 closed, the first open gives 0
// and the second gives 2.
void keepStandardDescriptorsOpen() {
  const int modes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", modes[fd]);
  }
}

int startAndWork(const ProgramInfo& program, int argc, char* argv[],
                 int (*work)(const CommandLine&)) {
  const ProgramStart start =
      startProgram(program, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  // Presence decides, not the value: --help sets 0, which still ends the run here without calling
  // work.
  if (start.exitStatus) return *start.exitStatus;
  return work(start.commandLine);
}

// The lines every tool's --help ends with: the options all of them take, then
// where the manual and the language reference are, as zorvante's says too.
std::string commonHelp(const std::string& name) {
  return "  --help, -h         this help, on standard output\n"
         "  --version          the program's name and version\n" +
         helpFooter(name, runningExecutable());
}

}  // namespace

int runProgram(const ProgramInfo& program, int argc, char* argv[],
               int (*work)(const CommandLine& commandLine)) {
  keepStandardDescriptorsOpen();
  CheckedOutput output(STDOUT_FILENO);
  std::streambuf* const saved = std::cout.rdbuf(&output);
  int status;
  // Memory can run out anywhere, in the standard library and in Eigen alike,
  // which throws std::bad_alloc itself; the run ends here.
  try {
    status = startAndWork(program, argc, argv, work);
  } catch (const std::bad_alloc&) {
    status = reportFailure(program, "out of memory", std::cerr);
  }
  // The flush must come while std::cout still has output as its buffer, and the old buffer must be
  // back before output is destroyed at the return.
  std::cout.flush();
  std::cout.rdbuf(saved);
  std::cout.clear();
  if (output.error() != 0) {
    reportFailure(program,
                  std::string("cannot write standard output: ") + std::strerror(output.error()),
                  std::cerr);
    if (status == kToolDone) status = kToolFailed;
  }
  return status;
}

ProgramStart startProgram(const ProgramInfo& program, const std::vector<std::string>& args,
                          std::ostream& out, std::ostream& err) {
  std::vector<OptionSpec> table = program.options;
  table.push_back({"--help", false, "-h"});
  table.push_back({"--version", false, ""});
  // All arguments are parsed before --help is looked for, so --help --bogus is a wrong command
  // line with status 2.
  Result<CommandLine> line = parseCommandLine(args, table);
  if (!line.ok()) return {reportWrongCommandLine(program, line.error(), err), {}};
  for (const GivenOption& option : line->options) {
    if (option.name == "--help") {
      out << program.usage << "\n" << program.help << commonHelp(program.name) << std::flush;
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
  // Ruled out first, since operands[0] below needs an element. Two empty operands count as too
  // many, not as an empty name.
  if (operands.empty()) return Failure{"no " + what + " named"};
  if (operands.size() > 1) {
    return Failure{"one " + what + " only, got " + std::to_string(operands.size())};
  }
  if (operands[0].empty()) return Failure{"empty " + what + " name"};
  return operands[0];
}
