// Child processes for tests of signals: a body run in a forked child, whose
// signals and exit leave the test process alone, and an idle process for a
// child to stop.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

namespace zorvante_testing {

// Runs `body` in a forked child and returns its wait status; the child exits
// with what `body` returns, without running the test process's exit handlers.
inline int inChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The wait status of the child `pid` once it has ended, or nothing when it
// is still running after `seconds`; it is then killed and reaped, so that no
// test leaves it behind.
inline std::optional<int> endOf(pid_t pid, double seconds = 10) {
  const struct timespec pause = {0, 10 * 1000 * 1000};
  for (int waited = 0; waited * 0.01 < seconds; ++waited) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    nanosleep(&pause, nullptr);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// A child that does nothing until a signal ends it, for a test to register
// and see stopped. Killed and reaped at the latest when the object goes, so
// that a failing test leaves none behind.
class IdleProcess {
 public:
  IdleProcess() : pid_(fork()) {
    if (pid_ == 0) {
      for (;;) pause();
    }
  }
  ~IdleProcess() {
    if (!reaped_) endOf(pid_, 0);
  }
  IdleProcess(const IdleProcess&) = delete;
  IdleProcess& operator=(const IdleProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Its wait status once it has ended, or nothing when it still runs after
  // `seconds`; either way it is gone afterwards.
  std::optional<int> end(double seconds = 10) {
    reaped_ = true;
    return endOf(pid_, seconds);
  }

 private:
  const pid_t pid_;
  bool reaped_ = false;
};

}  // namespace zorvante_testing
