#include "plot/gnuplot_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"

namespace {

// A stand-in for gnuplot on the PATH, a shell script with the given body or
// a program of any kind.
class FakeGnuplot : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", folder_.c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }
  // Where the stand-in is.
  std::string program() const { return folder_ + "/gnuplot"; }
  void install(const std::string& body) { installProgram("#!/bin/sh\n" + body); }
  void installProgram(const std::string& text) {
    std::ofstream(program()) << text;
    chmod(program().c_str(), 0755);
  }

 private:
  zorvante_testing::ScratchDir scratch_;
  const std::string folder_ = scratch_.path();
  std::string savedPath_;
};

TEST_F(FakeGnuplot, CollectsAPictureWhileTheScriptIsStillBeingFed) {
  // Far more than a pipe holds either way: feeding the whole script before
  // reading would stall both processes.
  install("exec /bin/cat\n");
  std::string script;
  for (int i = 0; script.size() < 4 << 20; ++i) script += std::to_string(i) + "\n";
  Result<std::string> run = runGnuplot(script);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(*run == script);
}

TEST_F(FakeGnuplot, ReportsHowGnuplotFailedAndKeepsNoPicture) {
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"/bin/cat >/dev/null; printf half; echo 'line 1: no' >&2; echo 'line 2: boom' >&2; exit 1\n",
       "gnuplot failed: line 2: boom"},
      {"printf half; kill -9 $$\n", "gnuplot was killed by signal 9"},
      {"exit 3\n", "gnuplot failed"},
      {"/bin/cat >/dev/null\n", "gnuplot drew nothing"},
  };
  for (const auto& c : cases) {
    install(c.body);
    Result<std::string> run = runGnuplot("plot x\n");
    EXPECT_EQ(run.error(), c.error) << c.body;
    EXPECT_FALSE(run.ok()) << c.body << ": a picture kept";
  }
}

TEST_F(FakeGnuplot, SaysSoWhenGnuplotIsNotInstalled) {
  Result<std::string> run = runGnuplot("plot x\n");
  EXPECT_EQ(run.error(), kGnuplotMissing);
  EXPECT_FALSE(run.ok());
}

// gnuplot starts with the caller's signal mask, not with the interrupting
// signals held back as they are while it is registered: held, SIGTERM could
// not stop it. Afterwards the caller's mask and actions are as they were.
// Python, since dash clears the mask it starts with, as gnuplot does not.
TEST_F(FakeGnuplot, StartsWithTheCallersSignalMaskAndLeavesItSo) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/python3";
  installProgram(
      "#!/usr/bin/python3 -S\n"
      "import sys\n"
      "sys.stdin.read()\n"
      "print([l for l in open('/proc/self/status') if l.startswith('SigBlk')][0], end='')\n");
  sigset_t usr1, saved;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &usr1, &saved), 0);
  Result<std::string> run = runGnuplot("plot x\n");
  sigset_t after;
  sigprocmask(SIG_SETMASK, &saved, &after);
  ASSERT_TRUE(run.ok()) << run.error();
  // SIGUSR1, signal 10, alone.
  EXPECT_EQ(*run, "SigBlk:\t0000000000000200\n");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(sigismember(&after, sig), 0) << sig;
    struct sigaction action;
    sigaction(sig, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << sig;
  }
}

// Interrupted while gnuplot draws, the process first stops gnuplot with
// SIGTERM, then dies of the signal; no gnuplot is left running.
TEST_F(FakeGnuplot, AnInterruptStopsGnuplotThenEndsTheProcess) {
  install(
      "trap '/bin/rm \"$0.started\"; echo TERM > \"$0.stopped\"; exit 1' TERM\n"
      "echo $$ > \"$0.started\"\n"
      "while :; do /bin/sleep 0.02; done\n");
  const std::string program = this->program();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::remove((program + ".stopped").c_str());
    const pid_t child = fork();
    if (child == 0) {
      signal(sig, SIG_DFL);
      Result<std::string> run = runGnuplot("plot x\n");
      _exit(run.ok() ? 100 : 101);
    }
    const struct timespec pause = {0, 10 * 1000 * 1000};
    for (int waited = 0; waited < 1000 && access((program + ".started").c_str(), F_OK) != 0;
         ++waited)
      nanosleep(&pause, nullptr);
    kill(child, sig);
    const std::optional<int> status = zorvante_testing::endOf(child);
    ASSERT_TRUE(status.has_value()) << sig;
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << sig << ": " << *status;
    for (int waited = 0; waited < 1000 && access((program + ".stopped").c_str(), F_OK) != 0;
         ++waited)
      nanosleep(&pause, nullptr);
    EXPECT_EQ(zorvante_testing::readBytes(program + ".stopped"), "TERM\n") << sig;
    // A gnuplot the run failed to stop would have left its pid here.
    const std::string left = zorvante_testing::readBytes(program + ".started");
    if (!left.empty()) kill(std::stoi(left), SIGKILL);
    EXPECT_EQ(left, "") << sig;
  }
}

}  // namespace
