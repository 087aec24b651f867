#include "support/help_footer.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// `relative` under the directory of `executable`, made absolute and free of
// "..", if it names a regular file; "" otherwise.
std::string installedBeside(const std::string& executable, const std::string& relative) {
  const std::string::size_type slash = executable.rfind('/');
  if (slash == std::string::npos) return "";
  const std::string path = executable.substr(0, slash + 1) + relative;
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return "";
  struct stat status;
  if (stat(resolved, &status) != 0 || !S_ISREG(status.st_mode)) return "";
  return resolved;
}

}  // namespace

std::string helpFooter(const std::string& program, const std::string& executable) {
  std::string footer;
  if (!installedBeside(executable, "../share/man/man1/" + program + ".1").empty()) {
    footer += "Manual: man " + program + "\n";
  } else {
    footer += "Manual: man -l docs/zorvante.1, in the source tree\n";
  }
  const std::string reference = installedBeside(executable, "../share/doc/zorvante/language.md");
  if (!reference.empty()) {
    footer += "The diagram language: " + reference + "\n";
  } else {
    footer += "The diagram language: docs/language.md, in the source tree\n";
  }
  return footer;
}

std::string runningExecutable() {
  // readlink cuts a target longer than the buffer without saying so; a
  // buffer that fills up is tried again larger.
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "";
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}
