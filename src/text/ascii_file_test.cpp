#include "text/ascii_file.h"

#include <gtest/gtest.h>

#include <memory>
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
  auto file = std::make_unique<ASCIIFile>(bytes, out);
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
  auto file = std::make_unique<ASCIIFile>("A\r\nB", out);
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
    auto file = std::make_unique<ASCIIFile>(bytes, out);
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
  auto file = std::make_unique<ASCIIFile>("A\r\nB\r\n", out);
  std::string line;
  while (file->getLine(line)) {
  }
  ASSERT_TRUE(file->rewind());
  ASSERT_TRUE(file->getLine(line));
  EXPECT_EQ(line, "A");
}

TEST(ASCIIFileTest, IsEmpty) {
  std::ostringstream out;
  EXPECT_TRUE(ASCIIFile("", out).isEmpty());
  EXPECT_FALSE(ASCIIFile("\n", out).isEmpty());
}

}  // namespace
