#include "text/ascii_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every line getLine delivers, then whether the reader stopped at an overflow.
struct Reading {
  std::vector<std::string> lines;
  bool overflowed = false;
  std::string output;
};

Reading readAll(const std::string& bytes) {
  Reading r;
  std::ostringstream out;
  auto file = ASCIIFile::fromBytes(bytes, out);
  std::string line;
  while (file->getLine(line)) r.lines.push_back(line);
  r.output = out.str();
  EXPECT_TRUE(file->eof());
  r.overflowed = file->overflowed();
  return r;
}

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ASCIIFileTest, SplitsLines) {
  const std::string s130(130, 'x');
  const LineCase cases[] = {
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"CR LF alone is an empty line", "\r\n", {""}},
      {"bare LF keeps the whole text", "AB\nCD\n", {"AB", "CD"}},
      {"LF as the first byte is an empty line", "\nA\n", {"", "A"}},
      {"only the CR before the LF is dropped", "A\r\r\nB\rC\r\n", {"A\r", "B\rC"}},
      {"1A hex after the last line is a line", "A\r\n\x1a", {"A", "\x1a"}},
      {"a NUL byte ends the text", std::string("AB\0CD\r\nE\r\n", 10), {"AB", "E"}},
      {"130 characters with CR LF", s130 + "\r\n", {s130}},
      {"130 characters with LF", s130 + "\n", {s130}},
      {"130 characters at the end", s130, {s130}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    Reading r = readAll(c.bytes);
    EXPECT_EQ(r.lines, c.lines) << c.what;
    EXPECT_FALSE(r.overflowed) << c.what;
    EXPECT_EQ(r.output, "") << c.what;
  }
}

TEST(ASCIIFileTest, ReportsOverflowAt131Characters) {
  const std::string s131(131, 'x');
  for (const std::string& bytes :
       {"A\r\n" + s131 + "\r\nB\r\n", "A\r\n" + s131 + "\nB\n", "A\r\n" + s131}) {
    Reading r = readAll(bytes);
    EXPECT_EQ(r.lines, std::vector<std::string>{"A"});
    EXPECT_TRUE(r.overflowed);
    EXPECT_EQ(r.output, "getLine overflow\n");
  }
}

TEST(ASCIIFileTest, EofIsSetWithTheLastLineWithoutLineEnd) {
  std::ostringstream out;
  auto file = ASCIIFile::fromBytes("A\r\nB", out);
  std::string line;
  ASSERT_TRUE(file->getLine(line));
  EXPECT_FALSE(file->eof());
  ASSERT_TRUE(file->getLine(line));
  EXPECT_EQ(line, "B");
  EXPECT_TRUE(file->eof());
  line = "untouched";
  EXPECT_FALSE(file->getLine(line));
  EXPECT_EQ(line, "untouched");
}

TEST(ASCIIFileTest, ResetLineDeliversTheLastLineAgain) {
  std::ostringstream out;
  for (const std::string& bytes : {std::string("A\r\nB\r\nC\r\n"), std::string("A\r\nB\r\nC")}) {
    auto file = ASCIIFile::fromBytes(bytes, out);
    std::string line;
    ASSERT_TRUE(file->getLine(line));
    ASSERT_TRUE(file->getLine(line));
    file->resetLine();
    ASSERT_TRUE(file->getLine(line));
    EXPECT_EQ(line, "B");
    ASSERT_TRUE(file->getLine(line));
    EXPECT_EQ(line, "C");
    file->resetLine();  // over the last line
    ASSERT_TRUE(file->getLine(line));
    EXPECT_EQ(line, "C");
    EXPECT_FALSE(file->getLine(line));
  }
}

TEST(ASCIIFileTest, RewindStartsAgain) {
  std::ostringstream out;
  auto file = ASCIIFile::fromBytes("A\r\nB\r\n", out);
  std::string line;
  while (file->getLine(line)) {
  }
  ASSERT_TRUE(file->rewind());
  ASSERT_TRUE(file->getLine(line));
  EXPECT_EQ(line, "A");
}

TEST(ASCIIFileTest, IsEmpty) {
  std::ostringstream out;
  EXPECT_TRUE(ASCIIFile::fromBytes("", out)->isEmpty());
  EXPECT_FALSE(ASCIIFile::fromBytes("\n", out)->isEmpty());
}

class ASCIIFileOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ascii-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    for (const char* name : {"/exists", "/missing", "/readonly"}) unlink((dir + name).c_str());
    rmdir((dir + "/sub").c_str());
    rmdir(dir.c_str());
  }
  void write(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  std::string dir;
};

TEST_F(ASCIIFileOpenTest, OpensAnExistingFileWithoutChangingIt) {
  std::ostringstream out;
  write(dir + "/exists", "INPUT u\r\n");
  auto file = ASCIIFile::open(dir + "/exists", out);
  ASSERT_NE(file, nullptr);
  std::string line;
  ASSERT_TRUE(file->getLine(line));
  EXPECT_EQ(line, "INPUT u");
  struct stat info;
  ASSERT_EQ(stat((dir + "/exists").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 9);
  ASSERT_TRUE(file->identity().has_value());
  EXPECT_EQ(file->identity()->inode, info.st_ino);
}

TEST_F(ASCIIFileOpenTest, OpensAReadOnlyFile) {
  std::ostringstream out;
  write(dir + "/readonly", "x\n");
  chmod((dir + "/readonly").c_str(), 0444);
  EXPECT_NE(ASCIIFile::open(dir + "/readonly", out), nullptr);
}

TEST_F(ASCIIFileOpenTest, CreatesAMissingFileEmpty) {
  std::ostringstream out;
  auto file = ASCIIFile::open(dir + "/missing", out);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->isEmpty());
  struct stat info;
  ASSERT_EQ(stat((dir + "/missing").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
}

TEST_F(ASCIIFileOpenTest, RefusesWhatCanBeNeitherOpenedNorCreated) {
  std::ostringstream out;
  mkdir((dir + "/sub").c_str(), 0755);
  EXPECT_EQ(ASCIIFile::open(dir + "/sub", out), nullptr);  // a directory
  EXPECT_EQ(ASCIIFile::open(dir + "/nodir/file", out), nullptr);
  write(dir + "/exists", "x");
  EXPECT_EQ(ASCIIFile::open(dir + "/exists/file", out), nullptr);  // through a regular file
}

}  // namespace
