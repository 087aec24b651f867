#include "plot/gnuplot_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "support/interrupts.h"

extern char** environ;

const char* const kGnuplotMissing =
    "gnuplot is not installed; install the Debian package gnuplot-nox, or use --data for the "
    "numbers";

namespace {

std::string lastLine(FILE* file) {
  std::string text, line;
  std::rewind(file);
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      if (!line.empty()) text = line;
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  return line.empty() ? text : line;
}

// Writes `script` to `in` while reading `out` into `picture`, until gnuplot
// closes its output. Both at once: gnuplot may draw before it has read the
// whole script, and a full pipe either way would stall both processes.
// 0 or the error number of a failed read.
int exchange(int in, int out, const std::string& script, std::string& picture) {
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  char buffer[65536];
  int error = 0;
  while (out >= 0) {
    if (in >= 0 && written == script.size()) {
      close(in);
      in = -1;
    }
    pollfd ends[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(ends, in >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (in >= 0 && ends[1].revents != 0) {
      ssize_t n = write(in, script.data() + written, script.size() - written);
      // gnuplot may stop reading at an error; the failure is told by its status.
      if (n < 0 && errno != EINTR && errno != EAGAIN) written = script.size();
      if (n > 0) written += static_cast<size_t>(n);
    }
    if (ends[0].revents != 0) {
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      picture.append(buffer, static_cast<size_t>(n));
    }
  }
  if (in >= 0) close(in);
  return error;
}

// Starts gnuplot with its standard input, output and error on the three
// descriptors and the signal mask `mask`; 0 or the error number.
int spawnGnuplot(int in, int out, int err, const sigset_t& mask, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  for (int fd : {in, out, err}) {
    if (fd > 2) posix_spawn_file_actions_addclose(&actions, fd);
  }
  // gnuplot gets the default SIGPIPE, whatever this process does with it, and
  // not the hold on the interrupting signals it is started under.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // -d: the user's own gnuplot settings would change the picture.
  char* argv[] = {const_cast<char*>("gnuplot"), const_cast<char*>("-d"), nullptr};
  int error = posix_spawnp(&pid, "gnuplot", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// gnuplot's wait status, once it has ended. It stays in the registry until
// then and is reaped only after, so that no signal ever stops another process
// that is given its pid.
int waitForGnuplot(pid_t pid, std::optional<StopOnInterrupt>& stop) {
  siginfo_t ended;
  while (waitid(P_PID, pid, &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  stop.reset();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Result<std::string> runGnuplot(const std::string& script) {
  FILE* messages = std::tmpfile();
  int scriptEnds[2], pictureEnds[2];
  if (messages == nullptr || pipe2(scriptEnds, O_CLOEXEC) != 0) {
    const int error = errno;
    if (messages) std::fclose(messages);
    return Failure{std::string("cannot start gnuplot: ") + std::strerror(error)};
  }
  if (pipe2(pictureEnds, O_CLOEXEC) != 0) {
    const int error = errno;
    for (int fd : scriptEnds) close(fd);
    std::fclose(messages);
    return Failure{std::string("cannot start gnuplot: ") + std::strerror(error)};
  }
  const InterruptCleanup cleanup;
  std::optional<StopOnInterrupt> stop;
  pid_t pid = 0;
  int error;
  {
    // A signal cannot come between the start and the registration.
    const InterruptsHeld held;
    error = spawnGnuplot(scriptEnds[0], pictureEnds[1], fileno(messages), held.previousMask(), pid);
    if (error == 0) stop.emplace(pid);
  }
  close(scriptEnds[0]);
  close(pictureEnds[1]);
  if (error != 0) {
    close(scriptEnds[1]);
    close(pictureEnds[0]);
    std::fclose(messages);
    if (error == ENOENT) return Failure{kGnuplotMissing};
    return Failure{std::string("cannot start gnuplot: ") + std::strerror(error)};
  }
  std::string picture;
  void (*savedPipe)(int) = std::signal(SIGPIPE, SIG_IGN);
  int readError = exchange(scriptEnds[1], pictureEnds[0], script, picture);
  std::signal(SIGPIPE, savedPipe);
  close(pictureEnds[0]);
  const int status = waitForGnuplot(pid, stop);
  std::string failure;
  if (WIFSIGNALED(status)) {
    failure = "gnuplot was killed by signal " + std::to_string(WTERMSIG(status));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string why = lastLine(messages);
    failure = "gnuplot failed" + (why.empty() ? std::string() : ": " + why);
  } else if (readError != 0) {
    failure = std::string("cannot read gnuplot's picture: ") + std::strerror(readError);
  } else if (picture.empty()) {
    failure = "gnuplot drew nothing";
  }
  std::fclose(messages);
  if (!failure.empty()) return Failure{failure};
  return picture;
}
