#include "plot/gnuplot_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/scratch_dir.h"

namespace {

// A stand-in for gnuplot on the PATH, a shell script with the given body.
class FakeGnuplot : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", folder_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
  }
  void install(const std::string& body) {
    const std::string program = folder_ + "/gnuplot";
    std::ofstream(program) << "#!/bin/sh\n" << body;
    chmod(program.c_str(), 0755);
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

}  // namespace
