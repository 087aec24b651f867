/*
 * Checks the field reader through one fixture that holds an interpreter with five keywords and the
 * stream it writes to. A test sets a line, reads fields in turn and compares the results and the
 * exact message text. Many tests follow a failed read with a different one, which shows that the
 * refused field is still at the front. Clearing the stream with out.str("") before a step limits
 * the comparison to that step's messages.
 */
#include "text/interpreter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The index in this table is the key number the tests expect: INPUT is 0 and FUNCTION is 3.
const char* const kKeys[] = {"INPUT", "OUTPUT", "SUMMER", "FUNCTION", "CONSTANT"};

// An interpreter on `line`, prepared as the parsers prepare every line.
class InterpreterTest : public testing::Test {
 protected:
  InterpreterTest() : in(5, kKeys, out) {}
  void set(const std::string& line) {
    in.setLine(line);
    // Called for its side effect: it drops leading separators, without which isComment would miss
    // the star in "   * INPUT a1".
    in.isEmpty();
  }
  // Declared before the interpreter, which keeps a reference to it, so the stream is built first
  // and destroyed last.
  std::ostringstream out;  // the interpreter's messages
  Interpreter in;
};

TEST_F(InterpreterTest, ReadsKeywordThenName) {
  set("input  a1");
  // A value no keyword has, so the 0 below must come from getKey.
  int key = 99;
  ASSERT_TRUE(in.getKey(key));
  EXPECT_EQ(key, 0);
  std::string name;
  ASSERT_TRUE(in.getName(name));
  EXPECT_EQ(name, "a1");
  EXPECT_FALSE(in.moreFields());

  set("INPUT a1 \t \t");
  ASSERT_TRUE(in.getKey(key));
  ASSERT_TRUE(in.getName(name));
  EXPECT_FALSE(in.moreFields());
}

TEST_F(InterpreterTest, KeywordsIgnoreCaseButMustMatchWholeFields) {
  int key;
  for (const char* word : {"Input", "INPUT", "input"}) {
    EXPECT_TRUE(in.getKey(word, key));
    EXPECT_EQ(key, 0);
  }
  EXPECT_TRUE(in.getKey("fUnCtIoN", key));
  EXPECT_EQ(key, 3);

  set("INPUTS a1");
  // INPUT is only a prefix of INPUTS; the whole field has to match.
  EXPECT_FALSE(in.getKey(key));
  EXPECT_EQ(key, -1);
  std::string name;
  ASSERT_TRUE(in.getName(name));
  EXPECT_EQ(name, "INPUTS");  // still at the front
}

TEST_F(InterpreterTest, EmptyAndCommentLines) {
  for (const char* line : {"", " \t ", "\t\n"}) {
    in.setLine(line);
    EXPECT_TRUE(in.isEmpty()) << '"' << line << '"';
  }
  set("   * INPUT a1");
  EXPECT_TRUE(in.isComment());
  for (const char* line : {"x*y", "INPUT *"}) {
    set(line);
    EXPECT_FALSE(in.isComment()) << line;
  }
}

TEST_F(InterpreterTest, Names) {
  for (const char* good : {"a1", "A", "abc123", "u", "U"})
    EXPECT_TRUE(Interpreter::isValidName(good));
  // The last two hold a byte outside ASCII, once in first place and once after a letter.
  for (const char* bad : {"1a", "a_1", "a-b", "a.b", "", "\xe4x", "a\xe4"}) {
    EXPECT_FALSE(Interpreter::isValidName(bad)) << bad;
  }
}

TEST_F(InterpreterTest, NameMessages) {
  std::string name = "before";
  set("INPUT");
  int key;
  ASSERT_TRUE(in.getKey(key));
  out.str("");
  EXPECT_FALSE(in.getName(name));
  EXPECT_EQ(out.str(), "//ERROR: Name is missing\n");

  set("1a b");
  out.str("");
  EXPECT_FALSE(in.getName(name));
  EXPECT_EQ(out.str(), "//ERROR: \"1a\" is not a valid name\n");
  // A failed getName leaves the caller's string alone.
  EXPECT_EQ(name, "before");
  double d;
  out.str("");
  EXPECT_TRUE(in.getDouble(d) == false);  // 1a is still at the front
  EXPECT_EQ(out.str(), "//ERROR: error in double: a\n");
}

// On a refused row, value is the number made from the leading part, as 1.5 from "1.5x"; a 0 there
// means the result is not compared.
struct NumberCase {
  const char* field;
  bool ok;
  double value;
  const char* message;
};

TEST_F(InterpreterTest, Numbers) {
  const NumberCase cases[] = {
      {"2", true, 2, ""},
      {"-0.5", true, -0.5, ""},
      {".25", true, 0.25, ""},
      {"3.", true, 3, ""},
      {"1e-3", true, 1e-3, ""},
      {"4.7E+2", true, 470, ""},
      {"2.5e1", true, 25, ""},
      {"+7", true, 7, ""},
      {"1e-310", true, 1e-310, ""},  // subnormal
      {"1e-400", true, 0, ""},       // underflows to zero
      {"1.5x", false, 1.5, "//ERROR: error in double: x\n"},
      {"x", false, 0, "//ERROR: error in double: x\n"},
      {"+", false, 0, "//ERROR: error in double: +\n"},
      {".", false, 0, "//ERROR: error in double: .\n"},
      {"1e", false, 1, "//ERROR: error in double: e\n"},
      {"1e+", false, 1, "//ERROR: error in double: e+\n"},
      {"0x10", false, 0, "//ERROR: error in double: x10\n"},
      {"inf", false, 0, "//ERROR: error in double: inf\n"},
      {"nan", false, 0, "//ERROR: error in double: nan\n"},
      {"1e999", false, 0, "//ERROR: number out of range: 1e999\n"},
      {"-1e400", false, 0, "//ERROR: number out of range: -1e400\n"},
  };
  for (const auto& c : cases) {
    set(std::string(c.field) + " next");
    double value = -99;
    out.str("");
    bool ok = in.getDouble(value);
    EXPECT_EQ(out.str(), c.message) << c.field;
    EXPECT_EQ(ok, c.ok) << c.field;
    // The out-of-range rows give an infinity, and their 0 keeps it out of this comparison.
    if (c.ok || c.value != 0) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.field;
    }
    // A number is taken off the line; anything else stays at its front.
    std::string name;
    std::vector<double> values;
    // Reads nothing in either case: after a success the front field is "next", after a failure it
    // is still the refused one. A success is then confirmed by getName taking "next".
    in.getDoubles(values, 1);
    if (c.ok) {
      EXPECT_TRUE(in.getName(name));
      EXPECT_EQ(name, "next");
    } else {
      EXPECT_TRUE(values.empty()) << c.field;
    }
  }
}

// An absent number is no error of its own: no message, and value keeps its 3.
TEST_F(InterpreterTest, GetDoubleWithoutFieldIsSilent) {
  set("");
  double value = 3;
  out.str("");
  EXPECT_FALSE(in.getDouble(value));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(value, 3);
}

TEST_F(InterpreterTest, GetChar) {
  char c = 'x';
  set("+ r");
  ASSERT_TRUE(in.getChar(c));
  EXPECT_EQ(c, '+');
  std::string name;
  ASSERT_TRUE(in.getName(name));
  EXPECT_EQ(name, "r");

  set("+r");
  out.str("");
  EXPECT_FALSE(in.getChar(c));
  EXPECT_EQ(out.str(), "// Error: more than one character if field\n");
  // The character is set to a blank before the field is checked, so the 'x' or '+' from before
  // does not survive a failure.
  EXPECT_EQ(c, ' ');
  out.str("");
  EXPECT_FALSE(in.getName(name));  // +r stays
  EXPECT_EQ(out.str(), "//ERROR: \"+r\" is not a valid name\n");

  set("");
  c = 'x';
  out.str("");
  EXPECT_FALSE(in.getChar(c));
  EXPECT_EQ(out.str(), "// Error: character field not found\n");
  EXPECT_EQ(c, ' ');
}

TEST_F(InterpreterTest, GetDoublesStopsAtTheLimitAtAWordOrAtTheEnd) {
  std::vector<double> values;
  set("1 2 3");
  EXPECT_TRUE(in.getDoubles(values, 2));
  EXPECT_EQ(values, (std::vector<double>{1, 2}));
  double d;
  // The third number was not consumed by the limit of 2.
  ASSERT_TRUE(in.getDouble(d));
  EXPECT_EQ(d, 3);

  set("1 x 2");
  out.str("");
  EXPECT_TRUE(in.getDoubles(values, 10));
  // The number 1 makes the call succeed, yet the word that stopped it is still reported.
  EXPECT_EQ(out.str(), "//ERROR: error in double: x\n");
  EXPECT_EQ(values, std::vector<double>{1});
  std::string name;
  ASSERT_TRUE(in.getName(name));
  EXPECT_EQ(name, "x");
  ASSERT_TRUE(in.getDouble(d));
  EXPECT_EQ(d, 2);

  set("");
  out.str("");
  EXPECT_FALSE(in.getDoubles(values, 10));
  EXPECT_EQ(out.str(), "");
  // The vector is cleared first, so the 1 from the previous line is gone.
  EXPECT_TRUE(values.empty());
}

TEST_F(InterpreterTest, DebugTraces) {
  in.setDebugOn();
  out.str("");
  set("INPUT 2 x");
  int key;
  in.getKey(key);
  double d;
  in.getDouble(d);
  set("* note");
  in.isComment();
  // Each trace shows the line after its field was removed. Setting a line prints nothing.
  EXPECT_EQ(out.str(), "in getKey; remainder: 2 x\nin getDouble; remainder: x\n* comment line\n");
}

// LF in mid-line separates fields like a blank, but CR does not, so a line ending in CR LF spoils
// its last name.
TEST_F(InterpreterTest, SeparatorsAreBlankTabAndLf) {
  set("\tINPUT\n\ta1\r");
  int key;
  ASSERT_TRUE(in.getKey(key));
  std::string name;
  out.str("");
  EXPECT_FALSE(in.getName(name));  // the CR belongs to the field
  EXPECT_EQ(out.str(), "//ERROR: \"a1\r\" is not a valid name\n");
}

}  // namespace
