/*
 * Feeds whole diagram files, given as strings, to the parser and compares both the blocks left in
 * theBlocks and the exact text of the messages. The file reader and the parser write to one
 * stream, so the order of their messages is checked as well. theBlocks outlives a single test, so
 * the fixture empties it before and after each one. A second fixture runs the parser under limits
 * of its choice, to show what the original ones refuse and what is taken without them.
 */
#include "diagram/block_parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diagram/blocks.h"
#include "text/ascii_file.h"
#include "text/diagram_input.h"
#include "transfer/factor.h"

namespace {

// The block statements at 0 to 3, the factor keywords after them.
const char* const kBlockKeys[] = {"INPUT",      "OUTPUT", "SUMMER",  "FUNCTION", "CONSTANT",
                                  "INTEGRATOR", "ZERO",   "POLE",    "NUMPOLY",  "DENPOLY",
                                  "NUMTAU",     "DENTAU", "NUMQUAD", "DENQUAD"};

// A diagram file of these lines, each ended by `end`.
std::string fileOf(std::initializer_list<std::string> lines, const std::string& end = "\r\n") {
  std::string bytes;
  // The last line is ended too. An element may contain line ends of its own and so stand for
  // several lines.
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// What one run gave: the result of execute and everything written to the stream meanwhile.
struct Parse {
  bool accepted;
  std::string output;
};

// A rejected file with the messages it must give.
struct Rejected {
  // Not owned: the text must outlive the list of cases.
  const char* what;
  std::string bytes;
  std::string output;
};

// Holds the stream and the file for one test and runs the parser with its default limits.
class BlockParserTest : public testing::Test {
 protected:
  // Names left by an earlier test would be refused as duplicates.
  void SetUp() override { theBlocks.clear(); }
  void TearDown() override { theBlocks.clear(); }

  // The file's and the parser's messages, in the order given.
  Parse parse(const std::string& bytes) {
    // Drops the messages of an earlier parse in the same test. The blocks are not dropped, so a
    // second parse after an accepted one needs a clear() first.
    out.str("");
    file = std::make_unique<ASCIIFile>(bytes, out);
    BlockParser parser(14, kBlockKeys, out);
    bool accepted = parser.execute(*file);
    return {accepted, out.str()};
  }

  // The cases run one after another with no clearing in between. That works because a rejected
  // parse leaves no blocks, which the last check confirms for each case.
  void expectRejected(const std::vector<Rejected>& cases) {
    for (const Rejected& c : cases) {
      Parse got = parse(c.bytes);
      EXPECT_FALSE(got.accepted) << c.what;
      EXPECT_EQ(got.output, c.output) << c.what;
      EXPECT_EQ(theBlocks.entries(), 0u) << c.what;
    }
  }

  static Block* block(const std::string& name) {
    Block* theBlock = theBlocks.find(name);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. A missing block is
    // reported and comes back as null.
    EXPECT_NE(theBlock, nullptr) << name;
    return theBlock;
  }

  // Where the file and the parsers write their messages.
  std::ostringstream out;
  std::unique_ptr<ASCIIFile> file;
};

// As many blocks as the original limits allow; eightBlocksAnd adds the one too many.
const std::vector<std::string> kEightBlocks = {"INPUT a", "INPUT b", "INPUT c", "INPUT d",
                                               "INPUT e", "INPUT f", "INPUT g", "INPUT h"};

std::string eightBlocksAnd(const std::string& ninth) {
  std::string bytes;
  for (const std::string& line : kEightBlocks) bytes += line + "\r\n";
  return bytes + ninth + "\r\n";
}

TEST_F(BlockParserTest, WholeFileExampleConnectsEveryBlock) {
  // The same diagram with both line ends must give the same blocks and no messages.
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    // Without this the second round would find R already declared.
    theBlocks.clear();
    Parse got = parse(fileOf({"* unity feedback around 1/(s+1)", "INPUT R", "SUMMER S + R - P",
                              "FUNCTION P S", "POLE -1", "OUTPUT Y P"},
                             end));
    // ASSERT, because the checks below follow pointers that a failed parse would not have set.
    ASSERT_TRUE(got.accepted);
    EXPECT_EQ(got.output, "");
    ASSERT_EQ(theBlocks.entries(), 4u);
    std::vector<std::string> order;
    for (const auto& b : theBlocks) order.push_back(b->name);
    // The list keeps the order of declaration.
    EXPECT_EQ(order, (std::vector<std::string>{"R", "S", "P", "Y"}));

    Block *R = block("R"), *S = block("S"), *P = block("P"), *Y = block("Y");
    EXPECT_EQ(R->kind, kInputKind);
    EXPECT_EQ(S->kind, kSummerKind);
    EXPECT_EQ(P->kind, kFunctionKind);
    EXPECT_EQ(Y->kind, kOutputKind);

    EXPECT_EQ(S->sign1, 1);
    EXPECT_EQ(S->i1, R);
    EXPECT_EQ(S->sign2, -1);
    EXPECT_EQ(S->i2, P);
    // Sign 0 and a null pointer mark the third input as not in use.
    EXPECT_EQ(S->sign3, 0);
    EXPECT_EQ(S->i3, nullptr);
    EXPECT_EQ(P->i1, S);
    EXPECT_EQ(Y->i1, P);

    EXPECT_EQ(R->toBlock, S);
    EXPECT_EQ(S->toBlock, P);
    // P feeds both S and Y. The SUMMER line sets toBlock to S first, then the OUTPUT line replaces
    // it with Y.
    EXPECT_EQ(P->toBlock, Y) << "the OUTPUT statement stands last";
    EXPECT_EQ(Y->toBlock, nullptr);

    ASSERT_NE(P->p, nullptr);
    ASSERT_EQ(P->p->entries(), 1u);
    EXPECT_EQ(P->p->factors()[0].kind, kPole);
    // One number after POLE is stored as two values, the second being 0.
    EXPECT_EQ(P->p->factors()[0].values, (std::vector<double>{-1.0, 0.0}));
    EXPECT_EQ(R->p, nullptr);
  }
}

// The statements of the example above in reverse. Pass 2 follows the file, so P's toBlock is first
// Y and then S, while both S and Y still name P as their input. Names used before their
// declaration are found because pass 1 has read the whole file.
TEST_F(BlockParserTest, ForwardReferencesAndTheLastFeederDecides) {
  Parse got =
      parse(fileOf({"OUTPUT Y P", "FUNCTION P S", "POLE -1", "SUMMER S + R - P", "INPUT R"}));
  ASSERT_TRUE(got.accepted);
  EXPECT_EQ(got.output, "");
  Block *R = block("R"), *S = block("S"), *P = block("P"), *Y = block("Y");
  EXPECT_EQ(Y->i1, P);
  EXPECT_EQ(P->i1, S);
  EXPECT_EQ(S->i1, R);
  EXPECT_EQ(S->i2, P);
  EXPECT_EQ(P->toBlock, S) << "the SUMMER statement stands last";
  EXPECT_EQ(R->toBlock, S);
  ASSERT_NE(P->p, nullptr);
  EXPECT_EQ(P->p->entries(), 1u);
}

// Blanks and tabs before the star do not matter, and a diagram without blocks is no error for the
// parser.
TEST_F(BlockParserTest, CommentAndEmptyLinesOnlyGiveAnEmptyDiagram) {
  Parse got = parse(fileOf({"* nothing here", "", "  \t ", "   * indented comment", "\t*"}));
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(theBlocks.entries(), 0u);
}

// "u" and "U" are two blocks, so the second INPUT is no duplicate and the OUTPUT connects to the
// one spelled the same way.
TEST_F(BlockParserTest, KeywordsIgnoreCaseButNamesDoNot) {
  Parse got = parse(fileOf({"input u", "Input U", "oUtPuT y U"}));
  ASSERT_TRUE(got.accepted);
  EXPECT_EQ(theBlocks.entries(), 3u);
  Block *u = block("u"), *U = block("U");
  EXPECT_NE(u, U);
  EXPECT_EQ(block("y")->i1, U);
  EXPECT_EQ(U->toBlock, block("y"));
  EXPECT_EQ(u->toBlock, nullptr);
}

TEST_F(BlockParserTest, SummerTakesOneToThreePairs) {
  Parse got = parse(
      fileOf({"INPUT u", "INPUT w", "SUMMER a + u", "SUMMER b - a + w", "SUMMER c + b - a - c"}));
  ASSERT_TRUE(got.accepted);
  EXPECT_EQ(got.output, "");
  Block *u = block("u"), *w = block("w"), *a = block("a"), *b = block("b"), *c = block("c");
  EXPECT_EQ(a->sign1, 1);
  EXPECT_EQ(a->i1, u);
  // An input that the statement does not mention keeps the 0 and null it was created with.
  EXPECT_EQ(a->sign2, 0);
  EXPECT_EQ(a->sign3, 0);
  EXPECT_EQ(a->i2, nullptr);

  EXPECT_EQ(b->sign1, -1);
  EXPECT_EQ(b->i1, a);
  EXPECT_EQ(b->sign2, 1);
  EXPECT_EQ(b->i2, w);
  EXPECT_EQ(b->sign3, 0);

  EXPECT_EQ(c->sign1, 1);
  EXPECT_EQ(c->i1, b);
  EXPECT_EQ(c->sign2, -1);
  EXPECT_EQ(c->i2, a);
  EXPECT_EQ(c->sign3, -1);
  EXPECT_EQ(c->i3, c) << "a block may feed itself";
  // a feeds b first and c later, so the later statement decides.
  EXPECT_EQ(a->toBlock, c);
  EXPECT_EQ(c->toBlock, c);
}

// g's factors run across an empty line, a comment and a second empty line, and end at FUNCTION h.
// That line must still be there for the pass 2 loop, or h would never be connected.
TEST_F(BlockParserTest, FactorLinesEndAtTheNextBlockStatementOrTheEnd) {
  Parse got = parse(fileOf({"INPUT u", "FUNCTION g u", "", "* gain and pole", "CONSTANT 2", "",
                            "pole -1", "FUNCTION h g", "OUTPUT y h", "FUNCTION k u"}));
  ASSERT_TRUE(got.accepted);
  EXPECT_EQ(got.output, "");
  ASSERT_NE(block("g")->p, nullptr);
  EXPECT_EQ(block("g")->p->entries(), 2u);
  ASSERT_NE(block("h")->p, nullptr);
  // The factor list exists but is empty, which differs from the null p of other kinds of block.
  EXPECT_EQ(block("h")->p->entries(), 0u) << "followed directly by a block statement";
  EXPECT_EQ(block("y")->i1, block("h")) << "the statement that ended h's factors was read";
  ASSERT_NE(block("k")->p, nullptr);
  EXPECT_EQ(block("k")->p->entries(), 0u) << "on the last line";
}

// Exactly at the limit: the eighth block is added while the list holds seven, so the test for 8
// does not yet refuse it.
TEST_F(BlockParserTest, EightBlocksAreAcceptedInFileOrder) {
  std::string bytes;
  for (const std::string& line : kEightBlocks) bytes += line + "\r\n";
  Parse got = parse(bytes);
  ASSERT_TRUE(got.accepted);
  ASSERT_EQ(theBlocks.entries(), 8u);
  EXPECT_EQ(theBlocks.begin()->get()->name, "a");
  EXPECT_EQ(std::prev(theBlocks.end())->get()->name, "h");
}

// Messages end with the line as it stands in the file, leading blanks included. The two cases with
// a ninth block fix the order of the checks, the name before the limit. In the last case "OUTPUT
// y" lacks its FromBlock, but only pass 2 would notice, so the unknown keyword on the next line is
// reported instead.
TEST_F(BlockParserTest, Pass1RejectsTheFirstFaultyStatement) {
  expectRejected({
      {"no keyword", fileOf({"INPUT u", "INPUTS w"}),
       "//ERROR: Invalid BLOCK or FACTOR keyword\n  STATEMENT: \"INPUTS w\"\n"},
      {"keyword alone, leading blanks kept", fileOf({"   input"}),
       "//ERROR: Name is missing\n  STATEMENT: \"   input\"\n"},
      {"invalid name", fileOf({"OUTPUT 1a u"}),
       "//ERROR: \"1a\" is not a valid name\n  STATEMENT: \"OUTPUT 1a u\"\n"},
      {"duplicate name of another kind", fileOf({"INPUT u", "FUNCTION u u"}),
       "//ERROR: There is a block already named \"u\"\n  STATEMENT: \"FUNCTION u u\"\n"},
      {"ninth block with a new name", eightBlocksAnd("OUTPUT y a"),
       "Maximum number of blocks is 8\n  STATEMENT: \"OUTPUT y a\"\n"},
      {"ninth block with a taken name", eightBlocksAnd("OUTPUT h a"),
       "//ERROR: There is a block already named \"h\"\n  STATEMENT: \"OUTPUT h a\"\n"},
      {"pass 1 reads the whole file before pass 2", fileOf({"OUTPUT y", "GAIN 5"}),
       "//ERROR: Invalid BLOCK or FACTOR keyword\n  STATEMENT: \"GAIN 5\"\n"},
  });
}

// Each file here gets through pass 1, which looks at keywords and block names only. A bad
// FromBlock gives two messages, one from getFromBlock with the cause and one from readFromBlock;
// the name in the second is empty when none could be read. A rejected factor line gives two
// statements: the factor parser shows its own line without quotes, then executePass shows the
// FUNCTION line it still holds.
TEST_F(BlockParserTest, Pass2RejectsFaultyConnections) {
  expectRejected({
      {"extra INPUT field", fileOf({"INPUT u x"}),
       "//ERROR: Extra fields in INPUT u statement\n  STATEMENT: \"INPUT u x\"\n"},
      {"extra OUTPUT field", fileOf({"INPUT u", "OUTPUT y u u"}),
       "//ERROR: Extra fields in OUTPUT y statement\n  STATEMENT: \"OUTPUT y u u\"\n"},
      {"extra FUNCTION field", fileOf({"INPUT u", "FUNCTION g u -1", "POLE -1"}),
       "//ERROR: Extra fields in FUNCTION g statement\n"
       "  STATEMENT: \"FUNCTION g u -1\"\n"},
      {"four summer pairs", fileOf({"INPUT u", "SUMMER s + u + u - u + u"}),
       "// ERROR: extra fields in Summer statement\n"
       "  STATEMENT: \"SUMMER s + u + u - u + u\"\n"},
      {"FromBlock missing", fileOf({"OUTPUT y"}),
       "//ERROR: Name is missing\n//ERROR: No FromBlock named \"\"\n"
       "  STATEMENT: \"OUTPUT y\"\n"},
      {"FromBlock not a name", fileOf({"FUNCTION g 2u"}),
       "//ERROR: \"2u\" is not a valid name\n//ERROR: No FromBlock named \"\"\n"
       "  STATEMENT: \"FUNCTION g 2u\"\n"},
      {"FromBlock unknown", fileOf({"INPUT u", "OUTPUT y U"}),
       "//ERROR: Block named \"U\" doesn't exist\n//ERROR: No FromBlock named \"U\"\n"
       "  STATEMENT: \"OUTPUT y U\"\n"},
      {"FromBlock is an OUTPUT", fileOf({"INPUT u", "OUTPUT y u", "SUMMER s + u - y"}),
       "//ERROR: Output Block [y] cannot be a FromBlock\n//ERROR: No FromBlock named \"y\"\n"
       "  STATEMENT: \"SUMMER s + u - y\"\n"},
      {"factor line first", fileOf({"POLE -1", "INPUT u"}),
       "  switch problem in pass2Line\n  STATEMENT: \"POLE -1\"\n"},
      {"factor line after INPUT", fileOf({"INPUT u", "CONSTANT 1"}),
       "  switch problem in pass2Line\n  STATEMENT: \"CONSTANT 1\"\n"},
      {"factor line after OUTPUT", fileOf({"INPUT u", "OUTPUT y u", "", "* c", "ZERO 1"}),
       "  switch problem in pass2Line\n  STATEMENT: \"ZERO 1\"\n"},
      {"factor line after SUMMER", fileOf({"INPUT u", "SUMMER s + u", "integrator"}),
       "  switch problem in pass2Line\n  STATEMENT: \"integrator\"\n"},
      {"factor line after a FUNCTION's list has ended",
       fileOf({"INPUT u", "FUNCTION g u", "POLE -1", "OUTPUT y g", "POLE -2"}),
       "  switch problem in pass2Line\n  STATEMENT: \"POLE -2\"\n"},
      {"factor line rejected: both statements shown",
       fileOf({"INPUT u", "FUNCTION g u", "POLE 1 2 3", "OUTPUT y g"}),
       "// Too many fields for POLE\n  STATEMENT: POLE 1 2 3\n"
       "  STATEMENT: \"FUNCTION g u\"\n"},
  });
}

// The three positions have messages that differ in a tab, a blank or a capital, so each is spelled
// out.
TEST_F(BlockParserTest, SummerSignFaultsByPosition) {
  const std::string first = "//ERROR:\tInvalid summer sign\n";
  const std::string second = "//ERROR: invalid summer sign\n";
  const std::string third = "//ERROR: Invalid summer sign\n";
  // These two come from reading the field and precede the sign message. A single wrong character,
  // such as "*", gives the sign message alone.
  const std::string missing = "// Error: character field not found\n";
  const std::string tooLong = "// Error: more than one character if field\n";
  auto summer = [](const std::string& statement) { return fileOf({"INPUT u", statement}); };
  auto echo = [](const std::string& statement) { return "  STATEMENT: \"" + statement + "\"\n"; };
  struct Case {
    std::string statement;
    std::string messages;
  };
  // The faulty sign stands in the first, second or third pair, and the pairs before it are valid,
  // so the loop really gets that far.
  const std::vector<Case> cases = {
      {"SUMMER s", missing + first},   {"SUMMER s +u", tooLong + first},
      {"SUMMER s * u", first},         {"SUMMER s + u -u", tooLong + second},
      {"SUMMER s + u x u", second},    {"SUMMER s + u - u +-", tooLong + third},
      {"SUMMER s + u - u 1 u", third},
  };
  std::vector<Rejected> rejected;
  for (const Case& c : cases) {
    // The loop variable is a reference, so c_str() points into `cases`, which lives until
    // expectRejected has returned.
    rejected.push_back({c.statement.c_str(), summer(c.statement), c.messages + echo(c.statement)});
  }
  expectRejected(rejected);
}

// The first pair is valid in each case, so these failures come after the summer has been partly
// connected. The blocks must be gone all the same.
TEST_F(BlockParserTest, SummerFromBlockNamesAfterTheFirst) {
  expectRejected({
      {"second name unreadable", fileOf({"INPUT u", "SUMMER s + u - 3x"}),
       "//ERROR: \"3x\" is not a valid name\n//ERROR: No FromBlock named \"\"\n"
       "  STATEMENT: \"SUMMER s + u - 3x\"\n"},
      {"third name missing", fileOf({"INPUT u", "SUMMER s + u - u +"}),
       "//ERROR: Name is missing\n//ERROR: No FromBlock named \"\"\n"
       "  STATEMENT: \"SUMMER s + u - u +\"\n"},
      {"second name unknown", fileOf({"INPUT u", "SUMMER s + u - v"}),
       "//ERROR: Block named \"v\" doesn't exist\n//ERROR: No FromBlock named \"v\"\n"
       "  STATEMENT: \"SUMMER s + u - v\"\n"},
  });
}

TEST_F(BlockParserTest, OverlongLineRejectsTheWholeFile) {
  // 2 + 129 = 131 characters, one more than fits. It is a comment, so the length counts even for
  // lines the parser would skip.
  const std::string longLine = "* " + std::string(129, 'x');
  Parse got = parse(fileOf({"INPUT u", "OUTPUT y u", longLine, "INPUT w"}));
  EXPECT_FALSE(got.accepted);
  // No statement is shown, because the loop ends without a line to blame. u and y were declared
  // before it and are dropped.
  EXPECT_EQ(got.output, "getLine overflow\n");
  EXPECT_EQ(theBlocks.entries(), 0u);

  // The same text cut to 130 characters. The names can be used again because the rejected parse
  // left no blocks.
  Parse longest = parse(fileOf({"INPUT u", "OUTPUT y u", longLine.substr(0, 130)}));
  EXPECT_TRUE(longest.accepted) << "130 characters fit";
  EXPECT_EQ(longest.output, "");
}

TEST_F(BlockParserTest, ExecuteRewindsTheFileBeforeEachPass) {
  file = std::make_unique<ASCIIFile>(fileOf({"INPUT u", "OUTPUT y u"}), out);
  std::string skipped;
  ASSERT_TRUE(file->getLine(skipped));
  // Now both lines are used up. Without the rewind before pass 1 no block would be declared.
  ASSERT_TRUE(file->getLine(skipped));
  BlockParser parser(14, kBlockKeys, out);
  EXPECT_TRUE(parser.execute(*file));
  EXPECT_EQ(theBlocks.entries(), 2u);
  EXPECT_EQ(block("y")->i1, block("u"));
}

// The diagram is read once: rewritten on disk between the passes, the run
// still sees the version it read.
TEST_F(BlockParserTest, BothPassesReadTheBytesReadOnce) {
  // A writable array, because mkstemp puts the real name in place of the X characters.
  char path[] = "/tmp/block-parser-test-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Opening with "wb" empties the file first, so each call replaces the whole content.
  const auto rewrite = [&path](const std::string& bytes) {
    FILE* f = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  rewrite(fileOf({"INPUT u", "OUTPUT y u"}));
  DiagramInput input = readDiagram(path, false);
  ASSERT_EQ(input.status, DiagramRead::kRead);
  file = std::make_unique<ASCIIFile>(std::move(input.bytes), out);
  BlockParser parser(14, kBlockKeys, out);
  // The passes are called one by one, which gives the test a moment between them to change the
  // file.
  ASSERT_TRUE(parser.executePass1(*file));
  // If pass 2 saw this content, it would stop at its first line, since no block v was declared.
  rewrite(fileOf({"INPUT v", "OUTPUT z v", "OUTPUT w v"}));
  // execute would do this between the passes; here the test has to.
  ASSERT_TRUE(file->rewind());
  EXPECT_TRUE(parser.executePass2(*file)) << out.str();
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(theBlocks.entries(), 2u);
  EXPECT_EQ(block("y")->i1, block("u"));
  std::remove(path);
  close(fd);
}

// Pass 2 on its own meets blocks that pass 1 never declared.
TEST_F(BlockParserTest, Pass2AloneReportsUnknownKeywordsAndBlocks) {
  // theBlocks is empty, so a readable name gets the message of getOldBlock. The keyword message
  // also differs from the one in pass 1, which names factors too.
  struct Case {
    std::string bytes;
    std::string output;
  };
  const std::vector<Case> cases = {
      {fileOf({"GAIN 5"}), "//ERROR: Invalid BLOCK keyword\n  STATEMENT: \"GAIN 5\"\n"},
      {fileOf({"INPUT u"}), "//ERROR: There is no block named \"u\"\n  STATEMENT: \"INPUT u\"\n"},
      {fileOf({"OUTPUT 9"}), "//ERROR: \"9\" is not a valid name\n  STATEMENT: \"OUTPUT 9\"\n"},
  };
  for (const Case& c : cases) {
    out.str("");
    file = std::make_unique<ASCIIFile>(c.bytes, out);
    BlockParser parser(14, kBlockKeys, out);
    // No rewind is needed, as each case has a new file that is read from its start.
    EXPECT_FALSE(parser.executePass2(*file)) << c.bytes;
    EXPECT_EQ(out.str(), c.output);
  }
}

TEST_F(BlockParserTest, KeywordIndexOutsideTheTableIsASwitchProblem) {
  BlockParser parser(14, kBlockKeys, out);
  // Only there to fill the parameter: neither index reaches the code that reads from it.
  file = std::make_unique<ASCIIFile>("", out);
  // The nearest values on either side of the table's 0 to 13. Pass 1 refuses them by its range
  // test, pass 2 by its default case. No statement follows, since executePass prints that and is
  // not involved.
  for (int whichKey : {-1, 14}) {
    out.str("");
    EXPECT_FALSE(parser.doPass1Line(whichKey));
    EXPECT_FALSE(parser.doPass2Line(whichKey, *file));
    EXPECT_EQ(out.str(), "  switch problem in pass1Line\n  switch problem in pass2Line\n");
  }
}

TEST_F(BlockParserTest, DebugTracesEveryStepAndWaitsForAKey) {
  // Seven keys for seven pauses: pass 1 accepts four statements, the POLE line among them, and
  // pass 2 three, because the factor parser takes the POLE line. The comment does not pause.
  std::istringstream keys("1234567");
  // std::cin reads from `keys` from here on. The saved buffer must be put back before `keys` goes
  // out of scope.
  std::streambuf* savedCin = std::cin.rdbuf(keys.rdbuf());
  file = std::make_unique<ASCIIFile>(
      fileOf({"INPUT u", "* comment", "FUNCTION g u", "POLE -1", "OUTPUT y g"}), out);
  BlockParser parser(14, kBlockKeys, out);
  parser.setDebugOn();
  bool accepted = parser.execute(*file);
  std::string output = out.str();
  std::cin.rdbuf(savedCin);

  std::ostringstream pole;
  // The factor's line is taken from Factor::show itself, so this test does not depend on its
  // format.
  Factor(kPole, {-1.0, 0.0}).show(pole);
  const std::string poleLine = pole.str();
  const std::string pause = "Hit key to continue ";
  EXPECT_TRUE(accepted);
  EXPECT_EQ(output,
            "PASS 1:\n\n"
            "INPUT block (u) inserted in list\n" +
                pause + "FUNCTION block (g) inserted in list\n" + pause +
                "FACTOR statement in file\n" + pause + "OUTPUT block (y) inserted in list\n" +
                pause +
                "eof found (pass1)\n"
                "\nPASS 2:\n\n"
                "INPUT\n" +
                pause +
                "FUNCTION FromBlock (u) found\n"
                "number of factors: 1\n" +
                poleLine + pause + "OUTPUT FromBlock (y) found\n" + pause + "eof found (pass2)\n");
  EXPECT_EQ(keys.rdbuf()->in_avail(), 0) << "one key read per accepted statement";
}

}  // namespace

namespace {

// The parser with the limits lifted, as zorvante --no-limits runs it.
class NoLimitsParserTest : public BlockParserTest {
 protected:
  // Each parse starts from no blocks, as each run does.
  Parse parseWith(const std::string& bytes, const DiagramLimits& limits) {
    // An accepted parse leaves its blocks, and these tests parse several diagrams in a row.
    theBlocks.clear();
    out.str("");
    // The line length is the file reader's limit and the others are the parser's, so the limits
    // have to be given to both.
    file = std::make_unique<ASCIIFile>(bytes, out, limits.lineLength);
    BlockParser parser(14, kBlockKeys, out, limits);
    bool accepted = parser.execute(*file);
    return {accepted, out.str()};
  }
  Parse parseFree(const std::string& bytes) { return parseWith(bytes, DiagramLimits::none()); }
};

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += text;
  return all;
}

// Each diagram is just past one limit: refused with the limit's own message,
// taken whole once the limits are lifted.
TEST_F(NoLimitsParserTest, WhatIsJustPastALimitIsTakenWithoutLimits) {
  // Eleven coefficients, one more than the original limits take.
  const std::string numpoly11 = "NUMPOLY" + repeated(" 1", 11);
  const std::string longName = "u" + std::string(124, 'x');
  // 6 characters for "INPUT " and 125 for the name make 131. The name itself is valid, so the
  // length is the only reason to refuse the line.
  const std::string line131 = "INPUT " + longName;
  struct Case {
    const char* what;
    std::string bytes;
    std::string refused;  // the messages under the original limits
  };
  // The factor case puts ten POLE lines before the ZERO, which is therefore the eleventh. The
  // summer case feeds s back into itself, which is allowed and not what is refused.
  const Case cases[] = {
      {"ninth block", eightBlocksAnd("OUTPUT y a"),
       "Maximum number of blocks is 8\n  STATEMENT: \"OUTPUT y a\"\n"},
      {"fourth summer input", fileOf({"INPUT u", "SUMMER s + u - u + u - s"}),
       "// ERROR: extra fields in Summer statement\n"
       "  STATEMENT: \"SUMMER s + u - u + u - s\"\n"},
      {"eleventh factor",
       fileOf({"INPUT u", "FUNCTION f u", repeated("POLE -1\r\n", 10) + "ZERO 2"}),
       "// To many factors.  Max = 10\n  STATEMENT: ZERO 2\n  STATEMENT: \"FUNCTION f u\"\n"},
      {"eleventh coefficient", fileOf({"INPUT u", "FUNCTION f u", numpoly11}),
       "// Too many values for NUMPOLY. Max=10\n  STATEMENT: " + numpoly11 +
           "\n  STATEMENT: \"FUNCTION f u\"\n"},
      {"line of 131 characters", fileOf({line131, "OUTPUT y " + longName}), "getLine overflow\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(line131.size(), 131u);
    // Both runs use the same bytes, so the limits alone make the difference.
    Parse limited = parseWith(c.bytes, DiagramLimits::original());
    EXPECT_FALSE(limited.accepted) << c.what;
    EXPECT_EQ(limited.output, c.refused) << c.what;
    Parse free = parseFree(c.bytes);
    EXPECT_TRUE(free.accepted) << c.what;
    EXPECT_EQ(free.output, "") << c.what;
  }
}

TEST_F(NoLimitsParserTest, SummersTakeAnyNumberOfSignedInputs) {
  // 4 is the first count that needs moreInputs and leaves one element there; 12 leaves nine.
  for (int inputs : {4, 12}) {
    std::string summer = "SUMMER s";
    std::vector<std::pair<int, std::string>> expected;
    for (int k = 0; k < inputs; ++k) {
      // Inputs 2, 5, 8 and 11 are negative. The pattern of three does not line up with the
      // alternating feeders below, so a shifted or swapped input shows up.
      const int sign = k % 3 == 1 ? -1 : 1;
      // Odd k takes u1, u3, u0, u2, u4, u1 in turn and even k takes f, which is declared after the
      // summer and fed by it.
      const std::string from = k % 2 ? "u" + std::to_string(k % 5) : "f";
      summer += std::string(sign > 0 ? " + " : " - ") + from;
      expected.emplace_back(sign, from);
    }
    Parse got = parseFree(fileOf({"INPUT u0", "INPUT u1", "INPUT u2", "INPUT u3", "INPUT u4",
                                  summer, "FUNCTION f s", "POLE -1", "OUTPUT y f"}));
    ASSERT_TRUE(got.accepted) << inputs << got.output;
    const Block* s = block("s");
    const std::vector<SummerInput> read = s->summerInputs();
    // With at least three inputs none of the fixed fields is unused, so the list has no entries of
    // sign 0.
    ASSERT_EQ(read.size(), static_cast<size_t>(inputs)) << "three fields, then the rest";
    for (int k = 0; k < inputs; ++k) {
      EXPECT_EQ(read[k].sign, expected[k].first) << inputs << " input " << k + 1;
      EXPECT_EQ(read[k].from, block(expected[k].second)) << inputs << " input " << k + 1;
    }
    EXPECT_EQ(s->moreInputs.size(), static_cast<size_t>(inputs - 3));
    EXPECT_TRUE(s->isComplete(out));
  }
}

// From the fourth input on, a faulty sign has the third input's message.
TEST_F(NoLimitsParserTest, LaterSignFaultsHaveTheThirdMessage) {
  const std::string third = "//ERROR: Invalid summer sign\n";
  struct Case {
    std::string statement;
    std::string messages;
  };
  // The faults stand at inputs 4, 6, 12 and 5. The last case has a valid third sign with no name
  // after it, so it gets the name messages and no sign message.
  const std::vector<Case> cases = {
      {"SUMMER s + u - u + u * u", third},
      {"SUMMER s + u - u + u - u + u +u", "// Error: more than one character if field\n" + third},
      {"SUMMER s" + repeated(" + u", 11) + " 1 u", third},
      {"SUMMER s" + repeated(" - u", 4) + " u", third},
      {"SUMMER s + u - u +", "//ERROR: Name is missing\n//ERROR: No FromBlock named \"\"\n"},
  };
  for (const Case& c : cases) {
    Parse got = parseFree(fileOf({"INPUT u", c.statement}));
    EXPECT_FALSE(got.accepted) << c.statement;
    EXPECT_EQ(got.output, c.messages + "  STATEMENT: \"" + c.statement + "\"\n") << c.statement;
    EXPECT_EQ(theBlocks.entries(), 0u);
  }
}

TEST_F(NoLimitsParserTest, LongDiagramsKeepEveryBlockAndFactor) {
  std::string bytes = "INPUT u\r\n";
  std::string from = "u";
  // Each function is fed by the one before it and has twelve poles, more than the ten the original
  // limits take. A block lost anywhere would break the chain and fail the parse.
  for (int k = 0; k < 300; ++k) {
    const std::string name = "f" + std::to_string(k);
    bytes += "FUNCTION " + name + " " + from + "\r\n" + repeated("POLE -1\r\n", 12);
    from = name;
  }
  // Both coefficient lines are also far longer than 130 characters: 7 + 500 * 4 = 2007 for the
  // first.
  bytes += "FUNCTION p " + from + "\r\nNUMPOLY" + repeated(" 0.5", 500) + "\r\nDENPOLY" +
           repeated(" 1", 501) + "\r\nOUTPUT y p\r\n";
  Parse got = parseFree(bytes);
  ASSERT_TRUE(got.accepted) << got.output;
  // One input, 300 chained functions, p and the output.
  EXPECT_EQ(theBlocks.entries(), 303u);
  EXPECT_EQ(block("f299")->p->entries(), 12u);
  ASSERT_EQ(block("p")->p->entries(), 2u);
  // Factors keep the order of their lines, so NUMPOLY is at 0 and DENPOLY at 1.
  EXPECT_EQ(block("p")->p->factors()[0].values.size(), 500u);
  EXPECT_EQ(block("p")->p->factors()[1].values.size(), 501u);
}

}  // namespace
