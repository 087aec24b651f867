/*
 * Reads diagrams from real files, a folder, a named pipe and standard input, and checks the
 * status, bytes, errno and file identity that come back. Each test has a scratch directory of its
 * own, fills it through write() and looks at the disk through sizeOf() or stat, apart from the
 * reader under test. For standard input, readWithStandardInput puts another descriptor in its
 * place during one call.
 */
#include "text/diagram_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "testing/scratch_dir.h"
namespace {

class ReadDiagram : public testing::Test {
 protected:
  // A failed assertion here leaves only this helper; the test calling it goes on, with the failure
  // recorded.
  static void write(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  // -1 when there is no such file, which keeps a missing file apart from an empty one.
  static off_t sizeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
  }
  zorvante_testing::ScratchDir scratch;
  // Members are initialised in the order declared, so `scratch` has to stand before this.
  const std::string dir = scratch.path();
};

// Reads `name` with standard input coming from `fd` for the moment.
DiagramInput readWithStandardInput(int fd, const std::string& name) {
  // The copy keeps the real standard input open while descriptor 0 is replaced, so that it can be
  // put back. The caller still owns `fd` and closes it.
  const int saved = dup(STDIN_FILENO);
  dup2(fd, STDIN_FILENO);
  DiagramInput input = readDiagram(name, true);
  dup2(saved, STDIN_FILENO);
  close(saved);
  return input;
}

TEST_F(ReadDiagram, ReadsAnExistingFileWholeWithoutChangingIt) {
  write(dir + "/exists", "INPUT u\r\nOUTPUT y u");
  DiagramInput input = readDiagram(dir + "/exists", true);
  EXPECT_EQ(input.status, DiagramRead::kRead);
  EXPECT_EQ(input.bytes, "INPUT u\r\nOUTPUT y u");
  // 9 bytes up to the first LF and 10 after it: asking for creation has not emptied the file.
  EXPECT_EQ(sizeOf(dir + "/exists"), 19);
  struct stat info;
  ASSERT_EQ(stat((dir + "/exists").c_str(), &info), 0);
  ASSERT_TRUE(input.identity.has_value());
  EXPECT_EQ(input.identity->inode, info.st_ino);
  EXPECT_EQ(input.identity->device, info.st_dev);
}

TEST_F(ReadDiagram, ReadsAReadOnlyFile) {
  write(dir + "/readonly", "x\n");
  // Opening this for writing would be refused to an ordinary user; reading needs no such right,
  // even when creation is asked for.
  chmod((dir + "/readonly").c_str(), 0444);
  EXPECT_EQ(readDiagram(dir + "/readonly", true).bytes, "x\n");
}

TEST_F(ReadDiagram, ReadsToTheEndWhateverSizeIsReported) {
  // The file system reports 0 bytes for this file.
  ASSERT_EQ(sizeOf("/proc/self/status"), 0);
  DiagramInput input = readDiagram("/proc/self/status", false);
  EXPECT_EQ(input.status, DiagramRead::kRead);
  EXPECT_EQ(input.bytes.compare(0, 5, "Name:"), 0) << input.bytes;
}

TEST_F(ReadDiagram, CreatesAMissingFileOnlyWhenAsked) {
  DiagramInput reported = readDiagram(dir + "/missing", false);
  EXPECT_EQ(reported.status, DiagramRead::kMissing);
  EXPECT_EQ(sizeOf(dir + "/missing"), -1) << "nothing may be created";

  // Relies on the call before having left the name free; the file is now created empty and then
  // read as any other.
  DiagramInput created = readDiagram(dir + "/missing", true);
  EXPECT_EQ(created.status, DiagramRead::kRead);
  EXPECT_EQ(created.bytes, "");
  EXPECT_EQ(sizeOf(dir + "/missing"), 0);
  EXPECT_TRUE(created.identity.has_value());
}

TEST_F(ReadDiagram, RefusesWhatCanBeNeitherOpenedNorCreated) {
  mkdir((dir + "/sub").c_str(), 0755);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  write(dir + "/exists", "x");
  // With the system's reason, for a tool to give; none for a name that is
  // no regular file.
  const std::pair<const char*, int> cases[] = {
      {"/sub", 0}, {"/fifo", 0}, {"/nodir/file", ENOENT}, {"/exists/file", ENOTDIR}};
  // The folder and the pipe do open, and are refused for their type, hence 0. "/nodir/file" is
  // missing, but creating it fails as well, so it is not kMissing. "/exists/file" fails with
  // ENOTDIR, for which no creation is tried.
  for (const auto& [name, error] : cases) {
    DiagramInput input = readDiagram(dir + name, true);
    EXPECT_EQ(input.status, DiagramRead::kCannotOpen) << name;
    EXPECT_EQ(input.bytes, "") << name;
    EXPECT_EQ(input.error, error) << name;
  }
  DiagramInput missing = readDiagram(dir + "/missing", false);
  EXPECT_EQ(missing.status, DiagramRead::kMissing);
  EXPECT_EQ(missing.error, ENOENT);
}

TEST_F(ReadDiagram, SaysWhyAReadFailed) {
  // A folder opens for reading, as a shell's "< folder" does, but gives no bytes.
  const int folder = open(dir.c_str(), O_RDONLY);
  ASSERT_GE(folder, 0);
  // Standard input is not checked for being a regular file, so the folder gets as far as the read,
  // which fails.
  DiagramInput input = readWithStandardInput(folder, "-");
  close(folder);
  EXPECT_EQ(input.status, DiagramRead::kCannotRead);
  EXPECT_EQ(input.error, EISDIR);
  EXPECT_EQ(input.bytes, "");
}

TEST_F(ReadDiagram, RefusesMoreThan16MiB) {
  write(dir + "/big", std::string(kMaxDiagramBytes, '*'));
  // At exactly the limit the reader still asks for one byte more; getting none proves that the
  // file ends there. With the extra byte below it holds limit + 1 bytes and gives up.
  DiagramInput limit = readDiagram(dir + "/big", false);
  EXPECT_EQ(limit.status, DiagramRead::kRead);
  EXPECT_EQ(limit.bytes.size(), kMaxDiagramBytes);

  write(dir + "/big", std::string(kMaxDiagramBytes + 1, '*'));
  DiagramInput over = readDiagram(dir + "/big", false);
  EXPECT_EQ(over.status, DiagramRead::kTooLarge);
  EXPECT_EQ(over.bytes, "");
}

TEST_F(ReadDiagram, SkipsAByteOrderMarkAtTheStartOnly) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string bytes;
    std::string read;
  };
  // One mark is removed at most, and only as the first three bytes: of two marks the second stays,
  // and two bytes of a mark are ordinary text.
  const Case cases[] = {
      {bom + "INPUT u\r\n", "INPUT u\r\n"},
      {bom, ""},
      {bom + bom + "INPUT u", bom + "INPUT u"},
      {"INPUT u\r\n" + bom, "INPUT u\r\n" + bom},
      {" " + bom, " " + bom},
      {"\xEF\xBB", "\xEF\xBB"},
  };
  for (const Case& c : cases) {
    write(dir + "/exists", c.bytes);
    EXPECT_EQ(readDiagram(dir + "/exists", false).bytes, c.read) << c.bytes;
  }
}

TEST_F(ReadDiagram, MinusReadsStandardInput) {
  write(dir + "/exists", "\xEF\xBB\xBFINPUT u\r\n");
  const int file = open((dir + "/exists").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  DiagramInput fromFile = readWithStandardInput(file, "-");
  close(file);
  EXPECT_EQ(fromFile.status, DiagramRead::kRead);
  EXPECT_EQ(fromFile.bytes, "INPUT u\r\n");
  ASSERT_TRUE(fromFile.identity.has_value()) << "a regular file as standard input";
  struct stat info;
  ASSERT_EQ(stat((dir + "/exists").c_str(), &info), 0);
  EXPECT_EQ(fromFile.identity->inode, info.st_ino);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const std::string text = "INPUT u\nOUTPUT y u\n";
  // Qualified because the fixture's write() hides the system call. The few bytes fit in the pipe,
  // so this does not wait for a reader.
  ASSERT_EQ(::write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // The reader sees the end of a pipe only once its writing end is closed; left open, the read
  // below would wait forever.
  close(pipeEnds[1]);
  DiagramInput fromPipe = readWithStandardInput(pipeEnds[0], "-");
  close(pipeEnds[0]);
  EXPECT_EQ(fromPipe.status, DiagramRead::kRead);
  EXPECT_EQ(fromPipe.bytes, text);
  // A pipe is no regular file, so there is no file on disk that a writer could overwrite.
  EXPECT_FALSE(fromPipe.identity.has_value());
  // The helper asks for creation, so "-" taken as a file name would have left a file in the
  // working directory.
  EXPECT_EQ(sizeOf("-"), -1) << "no file named -";
}

}  // namespace
