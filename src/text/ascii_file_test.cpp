/*
 * Runs the line reader over short texts held in memory and checks the lines delivered, the end and
 * overflow flags, the message written and the line numbers. Table tests pass their bytes through
 * readAll, which reads until getLine returns false, or loop over getLine themselves. The tests of
 * resetLine and rewind call the reader step by step, since their result depends on which line was
 * read last.
 */
#include "text/ascii_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "text/diagram_limits.h"

namespace {

// Every line getLine delivers, then whether the reader stopped at an overflow.
struct Reading {
  std::vector<std::string> lines;
  bool overflowed = false;
  // What the reader wrote to its message stream: empty unless a line was too long.
  std::string output;
};

Reading readAll(const std::string& bytes) {
  Reading r;
  // The reader keeps a reference to this stream, so the stream has to outlive it.
  std::ostringstream out;
  auto file = std::make_unique<ASCIIFile>(bytes, out);
  std::string line;
  while (file->getLine(line)) r.lines.push_back(line);
  r.output = out.str();
  // An overflow sets eof() as well, so this holds for both ways of stopping; overflowed() alone
  // tells them apart.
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
  // With CR LF the 130-character line has 131 bytes before its LF; 131 - 2 = 129 is below the
  // limit, so it passes the first check, and dropping the CR leaves 130. The NUL case gives its
  // length, 10, because the literal alone would end at "AB"; the reader still moves on to the LF,
  // so "E" comes next.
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

// The line ends reach the refusal by two ways. With CR LF, 132 bytes stand before the LF and 132 -
// 2 = 130 meets the limit at once; with LF or no end, 131 bytes pass that check and the finished
// text is refused. The "B" after it is not delivered, as readAll stops at the first false.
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
  // Already true while "B" is being delivered, so a caller that stopped on eof() before using the
  // line would lose it.
  EXPECT_TRUE(file->eof());
  line = "untouched";
  EXPECT_FALSE(file->getLine(line));
  EXPECT_EQ(line, "untouched");
}

TEST(ASCIIFileTest, ResetLineDeliversTheLastLineAgain) {
  std::ostringstream out;
  // Without the last CR LF, reading "C" already sets eof(). The step back must work then too,
  // since getLine goes by its position and not by that flag.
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
  // Reads to the end first, so that rewind starts from a reader whose eof() is set.
  while (file->getLine(line)) {
  }
  ASSERT_TRUE(file->rewind());
  ASSERT_TRUE(file->getLine(line));
  EXPECT_EQ(line, "A");
}

TEST(ASCIIFileTest, IsEmpty) {
  std::ostringstream out;
  EXPECT_TRUE(ASCIIFile("", out).isEmpty());
  // A lone LF is a byte, and one empty line, so the file is not empty.
  EXPECT_FALSE(ASCIIFile("\n", out).isEmpty());
}

}  // namespace

namespace {

// The number of the line each getLine read, whatever ends the lines; a step
// back gives the same line its number again.
TEST(ASCIIFileLineNumber, CountsLinesAsEditorsDo) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<size_t> numbers;  // after each getLine that delivers a line
  };
  const Case cases[] = {
      {"CR LF", "A\r\nB\r\nC\r\n", {1, 2, 3}},
      {"LF", "A\nB\nC\n", {1, 2, 3}},
      {"empty lines count", "A\r\n\r\n\r\nB\r\n", {1, 2, 3, 4}},
      {"no line end at the end", "A\nB", {1, 2}},
      {"a CR alone ends no line", "A\rB\nC\n", {1, 2}},
      {"mixed ends", "A\r\nB\nC\r\n", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    ASCIIFile file(c.bytes, out);
    std::vector<size_t> numbers;
    std::string line;
    while (file.getLine(line)) {
      numbers.push_back(file.lineNumber());
      // The second read ends where the first did, so the loop still meets each line once.
      file.resetLine();
      ASSERT_TRUE(file.getLine(line)) << c.what;
      EXPECT_EQ(file.lineNumber(), numbers.back()) << c.what << ": after a step back";
    }
    EXPECT_EQ(numbers, c.numbers) << c.what;
    ASSERT_TRUE(file.rewind());
    // The number belongs to the last getLine, and rewind alone does not change it; a line has to
    // be read first.
    ASSERT_TRUE(file.getLine(line));
    EXPECT_EQ(file.lineNumber(), 1u) << c.what << ": after a rewind";
  }
}

TEST(ASCIIFileLineNumber, NamesTheLineTooLong) {
  std::ostringstream out;
  ASCIIFile file("A\r\nB\r\n" + std::string(131, 'x') + "\r\nC\r\n", out);
  std::string line;
  while (file.getLine(line)) {
  }
  ASSERT_TRUE(file.overflowed());
  // Two LFs stand before the start of the long line, hence 1 + 2 = 3; that start is noted before
  // the length is checked.
  EXPECT_EQ(file.lineNumber(), 3u);
}

// Without a limit a line of any length is one line, and the limit given is
// the longest line taken.
TEST(ASCIIFileLineLength, TheLimitGivenHolds) {
  struct Case {
    size_t limit;
    size_t length;
    bool taken;
  };
  const Case cases[] = {
      {ASCIIFile::kMaxLineLength, 130, true},
      {ASCIIFile::kMaxLineLength, 131, false},
      {200, 200, true},
      {200, 201, false},
      {DiagramLimits::kNone, 1000000, true},
  };
  for (const Case& c : cases) {
    for (const char* end : {"\r\n", "\n", ""}) {
      std::ostringstream out;
      const std::string text(c.length, 'x');
      // With a line end a line "B" follows, so the text must stop at its own end; without one the
      // text is the whole file.
      ASCIIFile file(text + end + (*end ? std::string("B") + end : ""), out, c.limit);
      std::string line;
      const bool read = file.getLine(line);
      // A refused line makes `read` false, and a line taken must match in full, so one comparison
      // serves both outcomes.
      EXPECT_EQ(read && line == text, c.taken) << c.limit << " " << c.length;
      EXPECT_EQ(out.str(), c.taken ? "" : "getLine overflow\n") << c.limit << " " << c.length;
    }
  }
}

}  // namespace
