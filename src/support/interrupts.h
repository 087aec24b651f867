// The one signal policy of zorvante and the tools, after LLVM Support's single
// registry of files to remove on a signal: while an InterruptCleanup lives,
// SIGINT, SIGTERM and SIGHUP first undo what the registry holds (remove the
// files, stop the child processes with SIGTERM), then end the process with
// their default action, as they would have without it.
//
//   const InterruptCleanup cleanup;
//   std::optional<RemoveOnInterrupt> removal;
//   {
//     const InterruptsHeld held;  // no signal between the two: the file never
//     fd = mkostemp(name);        // exists unregistered
//     removal.emplace(name);
//   }
//
// - A signal the caller ignores (nohup ignores SIGHUP) stays ignored.
// - Each guard puts back the signal actions it found, so guards nest.
// - Entries join and leave the registry only while the three signals are held
//   back, so that the handler always finds it consistent; the handler itself
//   makes only async-signal-safe calls.
// - Entries count only while a guard lives; they end before it.
// - The programs are single-threaded: the signals are held back in the
//   calling thread.
#pragma once

#include <signal.h>
#include <sys/types.h>

// For its lifetime, the three signals undo the registry before they end the
// process; a signal already ignored is left alone.
class InterruptCleanup {
 public:
  InterruptCleanup();
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static void undoAndEnd(int signal);
  struct sigaction saved_[sizeof kSignals / sizeof kSignals[0]];
};

// For its lifetime, SIGINT, SIGTERM and SIGHUP are held back; one that arrives
// meanwhile is delivered when the hold ends. Holds nest.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  // The signal mask from before the hold, for a child process to start with.
  const sigset_t& previousMask() const { return previous_; }

 private:
  sigset_t previous_;
};

// One entry of the registry, in it for the entry's lifetime.
class InterruptUndo {
 public:
  InterruptUndo(const InterruptUndo&) = delete;
  InterruptUndo& operator=(const InterruptUndo&) = delete;

 protected:
  InterruptUndo(const char* path, pid_t process);
  ~InterruptUndo();

 private:
  friend class InterruptCleanup;
  const char* const path_;  // to unlink, or null
  const pid_t process_;     // to stop, or 0
  InterruptUndo* next_ = nullptr;
};

// While it lives, an interrupting signal removes the file `path` first. The
// string must outlive the entry.
class RemoveOnInterrupt : public InterruptUndo {
 public:
  explicit RemoveOnInterrupt(const char* path) : InterruptUndo(path, 0) {}
};

// While it lives, an interrupting signal sends SIGTERM to the process `pid`
// first; a pid of 0 or less (a process group) is never signalled. End the
// entry before the process is reaped, while it is a zombie (waitid with
// WNOWAIT), so that the signal never reaches another process given its pid.
class StopOnInterrupt : public InterruptUndo {
 public:
  explicit StopOnInterrupt(pid_t pid) : InterruptUndo(nullptr, pid) {}
};
