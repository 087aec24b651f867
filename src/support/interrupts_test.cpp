#include "support/interrupts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::endOf;
using zorvante_testing::IdleProcess;
using zorvante_testing::inChild;
using zorvante_testing::readBytes;
using zorvante_testing::ScratchDir;
using zorvante_testing::writeBytes;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Whether the process `pid` runs: neither gone nor a zombie, which another
// process than its parent can tell only from /proc.
bool isRunning(pid_t pid) {
  const std::string stat = readBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// The action of `sig` now.
struct sigaction actionOf(int sig) {
  struct sigaction action;
  sigaction(sig, nullptr, &action);
  return action;
}

// Asserts that the idle process was stopped by SIGTERM.
void expectStopped(IdleProcess& idle, int sig) {
  const std::optional<int> status = idle.end();
  ASSERT_TRUE(status.has_value()) << "not stopped by signal " << sig;
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

// Asserts that the idle process is still running, and ends it.
void expectRunning(IdleProcess& idle) {
  EXPECT_FALSE(idle.end(0.3).has_value()) << "stopped though not registered";
}

// A signal from another process, as Ctrl-C, kill or a closing terminal send
// it, while a file and a process are registered: both are undone, and the
// process dies of that signal. A file not registered stays.
TEST(Interrupts, ASignalUndoesTheRegistryThenEndsTheProcess) {
  for (int sig : kInterrupts) {
    ScratchDir dir;
    writeBytes(dir.file("temporary"), "half");
    writeBytes(dir.file("kept"), "other");
    const std::string temporary = dir.file("temporary");
    IdleProcess idle;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      signal(sig, SIG_DFL);
      const InterruptCleanup cleanup;
      const RemoveOnInterrupt removal(temporary.c_str());
      const StopOnInterrupt stop(idle.pid());
      if (write(ready[1], "r", 1) != 1) _exit(100);
      for (;;) pause();
    }
    close(ready[1]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(child, sig);
    const std::optional<int> status = endOf(child);
    ASSERT_TRUE(status.has_value()) << "signal " << sig << " did not end the process";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << sig << ": " << *status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept"}) << sig;
    expectStopped(idle, sig);
  }
}

// nohup ignores SIGHUP: ignored, a signal neither ends the process nor undoes
// anything, while the other two still do.
TEST(Interrupts, AnIgnoredSignalStaysIgnored) {
  for (int ignored : kInterrupts) {
    const int other = ignored == SIGTERM ? SIGINT : SIGTERM;
    ScratchDir dir;
    writeBytes(dir.file("temporary"), "half");
    const std::string temporary = dir.file("temporary");
    IdleProcess idle;
    const int status = inChild([&] {
      signal(ignored, SIG_IGN);
      signal(other, SIG_DFL);
      const InterruptCleanup cleanup;
      const RemoveOnInterrupt removal(temporary.c_str());
      const StopOnInterrupt stop(idle.pid());
      if (actionOf(ignored).sa_handler != SIG_IGN) return 1;
      raise(ignored);
      if (!exists(temporary)) return 2;
      if (!isRunning(idle.pid())) return 3;
      raise(other);
      return 4;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == other)
        << "ignoring " << ignored << ": " << status
        << " (exit 1: no longer ignored, 2: file removed, 3: process stopped)";
    EXPECT_FALSE(exists(temporary)) << ignored;
    expectStopped(idle, other);
  }
}

// A handler of the caller's own, the default action and an ignored signal,
// each with its flags and mask: all as they were once the guard has ended.
TEST(Interrupts, TheGuardPutsBackTheActionsItFound) {
  const int status = inChild([] {
    struct sigaction own = {};
    own.sa_handler = [](int) {};
    own.sa_flags = SA_RESTART;
    sigemptyset(&own.sa_mask);
    sigaddset(&own.sa_mask, SIGUSR1);
    sigaction(SIGINT, &own, nullptr);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_IGN);
    std::array<struct sigaction, 3> before;
    for (int i = 0; i < 3; ++i) before[i] = actionOf(kInterrupts[i]);
    {
      const InterruptCleanup cleanup;
      const auto installed = actionOf(SIGINT).sa_handler;
      if (installed == own.sa_handler || installed == SIG_DFL || installed == SIG_IGN) return 1;
      if (actionOf(SIGTERM).sa_handler != installed) return 2;
      if (actionOf(SIGHUP).sa_handler != SIG_IGN) return 3;
    }
    for (int i = 0; i < 3; ++i) {
      const struct sigaction after = actionOf(kInterrupts[i]);
      if (after.sa_handler != before[i].sa_handler) return 10 + i;
      if (after.sa_flags != before[i].sa_flags) return 20 + i;
      if (sigismember(&after.sa_mask, SIGUSR1) != sigismember(&before[i].sa_mask, SIGUSR1))
        return 30 + i;
    }
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1-3: while the guard lives; 10+, 20+, 30+: after it";
}

// A guard inside another, as when a file is written while a process is
// registered: inside, a signal undoes the entries of both; after the inner
// guard, the outer one still stands, and the inner entry is gone with it.
TEST(Interrupts, GuardsNest) {
  for (bool inside : {true, false}) {
    ScratchDir dir;
    writeBytes(dir.file("outer"), "half");
    const std::string outer = dir.file("outer");
    IdleProcess idle;
    const int status = inChild([&] {
      signal(SIGTERM, SIG_DFL);
      const InterruptCleanup outerCleanup;
      const auto installed = actionOf(SIGTERM).sa_handler;
      const RemoveOnInterrupt removal(outer.c_str());
      {
        const InterruptCleanup innerCleanup;
        const StopOnInterrupt stop(idle.pid());
        if (inside) raise(SIGTERM);
      }
      if (actionOf(SIGTERM).sa_handler != installed) return 1;
      raise(SIGTERM);
      return 2;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << (inside ? "inside: " : "after: ") << status;
    EXPECT_FALSE(exists(outer)) << inside;
    if (inside) {
      expectStopped(idle, SIGTERM);
    } else {
      expectRunning(idle);
    }
  }
}

// Entries end in any order; one that has ended is no longer undone, the
// others still are.
TEST(Interrupts, AnEndedEntryIsNoLongerUndone) {
  for (int ended = 0; ended < 3; ++ended) {
    ScratchDir dir;
    const std::string names[] = {"first", "second", "third"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      writeBytes(dir.file(name), "half");
      paths.push_back(dir.file(name));
    }
    const int status = inChild([&] {
      signal(SIGINT, SIG_DFL);
      const InterruptCleanup cleanup;
      std::optional<RemoveOnInterrupt> removals[3];
      for (int i = 0; i < 3; ++i) removals[i].emplace(paths[i].c_str());
      removals[ended].reset();
      raise(SIGINT);
      return 1;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{names[ended]});
  }
}

// A signal that arrives while they are held back comes when the hold ends,
// and finds the registry as the hold left it: a file made and registered
// within one hold is never left behind.
TEST(Interrupts, AHeldSignalComesWhenTheHoldEnds) {
  for (int sig : kInterrupts) {
    ScratchDir dir;
    const std::string temporary = dir.file("temporary");
    const std::string marker = dir.file("survived-the-raise");
    const int status = inChild([&] {
      signal(sig, SIG_DFL);
      const InterruptCleanup cleanup;
      std::optional<RemoveOnInterrupt> removal;
      {
        const InterruptsHeld held;
        raise(sig);
        writeBytes(marker, "");
        writeBytes(temporary, "half");
        removal.emplace(temporary.c_str());
      }
      return 1;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": " << status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"survived-the-raise"}) << sig;
  }
}

TEST(Interrupts, AHoldPutsBackTheMaskItFound) {
  sigset_t before, inside, after;
  sigemptyset(&before);
  sigaddset(&before, SIGUSR1);
  sigaddset(&before, SIGTERM);
  sigset_t saved;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &before, &saved), 0);
  sigprocmask(SIG_BLOCK, nullptr, &before);
  {
    const InterruptsHeld held;
    sigprocmask(SIG_BLOCK, nullptr, &inside);
    EXPECT_EQ(sigismember(&held.previousMask(), SIGINT), sigismember(&before, SIGINT));
    EXPECT_EQ(sigismember(&held.previousMask(), SIGTERM), 1);
    EXPECT_EQ(sigismember(&held.previousMask(), SIGUSR1), 1);
  }
  sigprocmask(SIG_SETMASK, &saved, &after);
  for (int sig : kInterrupts) EXPECT_EQ(sigismember(&inside, sig), 1) << sig;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
}

}  // namespace
