/*
 * Feeds a script to a gnuplot process and puts the picture at the target path only when the whole
 * run has succeeded. The picture goes to a temporary file in the target's directory, which is
 * renamed at the end or removed on failure. Script text travels through a pipe to gnuplot's
 * standard input, and its error output is kept in an unnamed file to explain a failure. Two
 * file-level variables tell the signal handler what to clean up, so one run at a time is assumed.
 */
#include "tools/gnuplot_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

const char* const kGnuplotMissing =
    "gnuplot is not installed; install the Debian package gnuplot-nox, or use --data for the "
    "numbers";

namespace {

// The temporary file's name and gnuplot's process, for the signal handler:
// an interrupted run leaves neither a temporary nor gnuplot behind.
char pendingTemporary[4096];
// Zero means no child to stop; volatile because the handler reads it between any two steps of the
// run.
volatile pid_t runningGnuplot = 0;

void removeTemporaryAndDie(int signal) {
  if (runningGnuplot > 0) kill(runningGnuplot, SIGTERM);
  if (pendingTemporary[0] != '\0') unlink(pendingTemporary);
  // Raising the signal again under its default action lets the parent process see a death by that
  // signal, not an ordinary exit.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

class TemporaryGuard {
 public:
  explicit TemporaryGuard(const std::string& path) {
    // The name is stored before the handlers are installed, so the handler finds it complete.
    std::snprintf(pendingTemporary, sizeof pendingTemporary, "%s", path.c_str());
    for (int s : kSignals) saved.push_back(std::signal(s, removeTemporaryAndDie));
  }
  ~TemporaryGuard() {
    // The old handlers return first, and the name is cleared once our handler can no longer run.
    // Entry i of saved belongs to entry i of kSignals.
    for (size_t i = 0; i < saved.size(); ++i) std::signal(kSignals[i], saved[i]);
    pendingTemporary[0] = '\0';
  }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  std::vector<void (*)(int)> saved;
};

// "plots/a.svg" gives "plots", "/a.svg" gives "/" and "a.svg" gives ".".
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastLine(FILE* file) {
  std::string text, line;
  // gnuplot wrote through the same open file, so the position is at the end of its output.
  std::rewind(file);
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      // Empty lines do not replace the text: "a", "b" and a blank line give "b".
      if (!line.empty()) text = line;
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  return line.empty() ? text : line;
}

// A write may take only part of the text or be interrupted by a signal, so it goes on from done
// until all is out.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Starts gnuplot with its standard input, output and error on the three
// descriptors; 0 or the error number.
int spawnGnuplot(int in, int out, int err, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  for (int fd : {in, out, err}) {
    if (fd > 2) posix_spawn_file_actions_addclose(&actions, fd);
  }
  // gnuplot gets the default SIGPIPE, whatever this process does with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without this flag the set of default signals would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // -d: the user's own gnuplot settings would change the picture.
  char* argv[] = {const_cast<char*>("gnuplot"), const_cast<char*>("-d"), nullptr};
  int error = posix_spawnp(&pid, "gnuplot", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// Runs gnuplot with the picture going to `out`; empty on success.
GnuplotRun draw(const std::string& script, int out) {
  GnuplotRun run;
  FILE* messages = std::tmpfile();
  int pipeEnds[2];
  // With O_CLOEXEC gnuplot does not inherit the pipe's write end; holding it, gnuplot would never
  // see the end of its own input.
  if (messages == nullptr || pipe2(pipeEnds, O_CLOEXEC) != 0) {
    if (messages) std::fclose(messages);
    run.error = std::string("cannot start gnuplot: ") + std::strerror(errno);
    return run;
  }
  pid_t pid = 0;
  int error = spawnGnuplot(pipeEnds[0], out, fileno(messages), pid);
  if (error == 0) runningGnuplot = pid;
  // With our copy of the read end closed, writing fails once gnuplot has gone instead of blocking
  // on a full pipe.
  close(pipeEnds[0]);
  if (error != 0) {
    close(pipeEnds[1]);
    std::fclose(messages);
    run.missing = error == ENOENT;
    run.error = run.missing ? kGnuplotMissing
                            : std::string("cannot start gnuplot: ") + std::strerror(error);
    return run;
  }
  // gnuplot may stop reading at an error; the failure is told by its status.
  void (*savedPipe)(int) = std::signal(SIGPIPE, SIG_IGN);
  writeAll(pipeEnds[1], script);
  // Must come before waitpid: gnuplot reads until end of input, and each process would otherwise
  // wait for the other.
  close(pipeEnds[1]);
  std::signal(SIGPIPE, savedPipe);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The process has been reaped, so its number may be reused and must not be signalled any more.
  runningGnuplot = 0;
  if (WIFSIGNALED(status)) {
    run.error = "gnuplot was killed by signal " + std::to_string(WTERMSIG(status));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string why = lastLine(messages);
    run.error = "gnuplot failed" + (why.empty() ? std::string() : ": " + why);
  }
  std::fclose(messages);
  return run;
}

}  // namespace

GnuplotRun runGnuplot(const std::string& script, const std::string& target) {
  // The same directory keeps the later rename within one file system.
  std::string temporary = directoryOf(target) + "/.zorvante-plot-XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return {"cannot write " + target + ": " + std::strerror(errno), false};
  temporary = name.data();
  TemporaryGuard guard(temporary);
  // A picture is as readable as any file the user makes.
  mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once.
  umask(mask);
  // mkstemp creates the file for its owner alone; a mask of 022 turns that into 0644.
  fchmod(fd, 0666 & ~mask);

  GnuplotRun run = draw(script, fd);
  struct stat info;
  // gnuplot can exit with status 0 and still write no picture, which counts as a failure here.
  if (run.ok() && (fstat(fd, &info) != 0 || info.st_size == 0)) run.error = "gnuplot drew nothing";
  // Closing can report a late write error, so it is checked before the rename.
  if (close(fd) != 0 && run.ok()) {
    run.error = "cannot write " + target + ": " + std::strerror(errno);
  }
  // The rename replaces an older picture in one step; until then the target is untouched.
  if (run.ok() && rename(temporary.c_str(), target.c_str()) != 0) {
    run.error = "cannot write " + target + ": " + std::strerror(errno);
  }
  if (!run.ok()) unlink(temporary.c_str());
  return run;
}
