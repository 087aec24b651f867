#include "support/interrupts.h"

#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace {

// The registry, newest entry first. It changes only while the signals are
// held back, and the system call that lets them through again orders the
// change before any delivery.
InterruptUndo* gNewest = nullptr;

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

// Runs with all three signals held back, so that a second one cannot cut the
// undoing short. Only async-signal-safe calls.
void InterruptCleanup::undoAndEnd(int signal) {
  const int savedErrno = errno;
  for (const InterruptUndo* entry = gNewest; entry != nullptr; entry = entry->next_) {
    if (entry->process_ > 0) kill(entry->process_, SIGTERM);
    if (entry->path_ != nullptr) unlink(entry->path_);
  }
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  // The signal is held back inside its handler: raised again, it ends the
  // process with its default action as soon as it is let through.
  raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  errno = savedErrno;
}

InterruptCleanup::InterruptCleanup() {
  struct sigaction cleanup = {};
  cleanup.sa_handler = undoAndEnd;
  cleanup.sa_mask = interruptSet();
  for (size_t i = 0; i < std::size(saved_); ++i) {
    sigaction(kSignals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &cleanup, nullptr);
  }
}

InterruptCleanup::~InterruptCleanup() {
  for (size_t i = 0; i < std::size(saved_); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interruptSet();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

InterruptUndo::InterruptUndo(const char* path, pid_t process) : path_(path), process_(process) {
  const InterruptsHeld held;
  next_ = gNewest;
  gNewest = this;
}

// Entries may end in any order.
InterruptUndo::~InterruptUndo() {
  const InterruptsHeld held;
  for (InterruptUndo** link = &gNewest; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
}
