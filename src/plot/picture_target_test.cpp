/*
 * Checks checkPictureTarget against real files and links in a scratch directory, because its
 * answer rests on device and inode numbers, not on how a path is spelled. The fixture lays out the
 * files afresh for each test. One test names the diagram by path; the other makes it standard
 * input in a child process and reads the verdict from the exit status.
 */
#include "plot/picture_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"

namespace {

// sys.mat and d.dia, with other names for each: a hard link, a symbolic
// link, a link to the link, and a picture of their own.
class PictureTarget : public testing::Test {
 protected:
  void SetUp() override {
    zorvante_testing::writeBytes(path("sys.mat"), "a MAT-file");
    zorvante_testing::writeBytes(path("d.dia"), "a diagram");
    zorvante_testing::writeBytes(path("old.png"), "a picture");
    mkdir(path("sub").c_str(), 0700);
    ASSERT_EQ(link(path("sys.mat").c_str(), path("hard.png").c_str()), 0);
    // A relative target is resolved from the directory holding the link, so a bare name works here
    // and the link inside sub needs "../".
    ASSERT_EQ(symlink("sys.mat", path("soft.png").c_str()), 0);
    ASSERT_EQ(symlink("soft.png", path("softer.svg").c_str()), 0);
    ASSERT_EQ(symlink("../d.dia", path("sub/d.pdf").c_str()), 0);
  }
  std::string path(const std::string& name) const { return scratch_.file(name); }

 private:
  zorvante_testing::ScratchDir scratch_;
};

TEST_F(PictureTarget, RefusesTheMatFileOrTheDiagramUnderAnyName) {
  const std::string mat = "would overwrite the MAT-file";
  const std::string diagram = "would overwrite the diagram file";
  // In the last case neither name exists, so there is no inode to compare and the check passes
  // although the names are equal.
  const struct {
    std::string picture;
    const char* matFile;
    bool withDiagram;
    std::string error;  // after "picture NAME "
  } cases[] = {
      {"sys.mat", "sys.mat", false, mat},
      {"./sys.mat", "sys.mat", false, mat},
      {"sub/../sys.mat", "./sys.mat", false, mat},
      {"hard.png", "sys.mat", false, mat},
      {"soft.png", "sys.mat", false, mat},
      {"softer.svg", "hard.png", false, mat},
      {"d.dia", "sys.mat", true, diagram},
      {"sub/d.pdf", "sys.mat", true, diagram},
      {"d.dia", "sys.mat", false, ""},
      {"old.png", "sys.mat", true, ""},
      {"new.png", "sys.mat", true, ""},
      {"new.png", "new.png", true, ""},
  };
  for (const auto& c : cases) {
    const std::string picture = path(c.picture);
    const Status checked = checkPictureTarget(
        picture, path(c.matFile), c.withDiagram ? std::optional(path("d.dia")) : std::nullopt);
    EXPECT_EQ(checked.error(), c.error.empty() ? "" : "picture " + picture + " " + c.error)
        << c.picture;
  }
}

// A diagram read from standard input is the file standard input is, if any.
TEST_F(PictureTarget, TakesStandardInputForTheDiagramItIs) {
  // /dev/null can be read but is no regular file, so it never counts as a diagram.
  const struct {
    std::string input;
    std::string error;
  } cases[] = {
      {path("d.dia"), "picture " + path("sub/d.pdf") + " would overwrite the diagram file"},
      {path("old.png"), ""},
      {"/dev/null", ""},
  };
  for (const auto& c : cases) {
    // dup2 replaces descriptor 0 for the whole process, so a child does it and the test runner
    // keeps its own input. Exit status 2 means the setup failed, 1 a wrong message.
    const int status = zorvante_testing::inChild([&] {
      const int fd = open(c.input.c_str(), O_RDONLY);
      if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) return 2;
      const Status checked = checkPictureTarget(path("sub/d.pdf"), path("sys.mat"), "-");
      return checked.error() == c.error ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.input << ": " << status;
  }
}

}  // namespace
