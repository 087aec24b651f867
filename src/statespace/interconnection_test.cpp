/*
 * Feeds small block diagrams, written as text, through the generation sequence and compares the
 * verdict, the printed messages, the matrices and the MAT file with known answers. The tests share
 * the global theBlocks: parse fills it, generate solves it and saves the file, and the matrices
 * are then read from theBlocks.S. Parameterized suites take their diagrams in the written and in
 * the reversed statement order, and padWithChain enlarges some so that the sparse solver answers
 * the same questions as the dense one. A last suite evaluates the written state equations at
 * complex points and compares them with a direct solution of the same diagram.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diagram/block_parser.h"
#include "diagram/blocks.h"
#include "driver/driver.h"
#include "statespace/state_eqns.h"
#include "testing/built_diagram.h"
#include "testing/mat_records.h"
#include "testing/scratch_dir.h"
#include "testing/signal_solution.h"
#include "testing/test_name.h"
#include "text/ascii_file.h"
#include "transfer/factors.h"

namespace {

using zorvante_testing::parseMatRecords;
using zorvante_testing::readBytes;
using zorvante_testing::ScratchDir;

// The list reads like the printed matrix and is copied element by element, because Eigen stores a
// MatrixXd by columns: {1, -1, 0, 1} for 2 by 2 puts -1 at (0, 1). It must hold at least rows *
// cols values, as nothing checks its length.
Eigen::MatrixXd matrix(Eigen::Index rows, Eigen::Index cols, const std::vector<double>& byRows) {
  Eigen::MatrixXd m(rows, cols);
  for (Eigen::Index i = 0; i < rows; ++i)
    for (Eigen::Index j = 0; j < cols; ++j) m(i, j) = byRows[i * cols + j];
  return m;
}

// The same diagram with its block statements in the opposite order, each
// FUNCTION statement still followed by its factor lines.
std::string reversedStatements(const std::string& text) {
  // The first group stands for the lines above any statement and may stay empty; it also gives
  // groups.back() something to return before a keyword is met.
  std::vector<std::string> groups(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string keyword;
    fields >> keyword;
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // A line that starts no statement, whether a factor, a comment or a blank, joins the group
    // that is open, so it travels with the statement above it.
    if (keyword == "INPUT" || keyword == "OUTPUT" || keyword == "SUMMER" || keyword == "FUNCTION")
      groups.emplace_back();
    // getline drops the line end, so it is put back; a last line without one gains it, which keeps
    // it from running into the next group once the order is turned.
    groups.back() += line + "\n";
  }
  // Lines above the first statement stay on top.
  std::reverse(groups.begin() + 1, groups.end());
  std::string reversed;
  for (const std::string& group : groups) reversed += group;
  return reversed;
}

// The diagram lives in the global theBlocks, so it is emptied before and after each test and
// nothing passes from one test to the next. A test that solves several diagrams has to clear it
// between them itself, because parse adds no clearing of its own.
class GenerateStateEquations : public testing::Test {
 protected:
  void SetUp() override { theBlocks.clear(); }
  void TearDown() override { theBlocks.clear(); }

  // Parses a diagram, one statement per line.
  void parse(const std::string& text) {
    std::ostringstream messages;
    auto file = std::make_unique<ASCIIFile>(text, messages);
    ASSERT_TRUE(file);
    BlockParser parser(nBlockKeys, blockKeys, messages);
    const bool accepted = parser.execute(*file);
    // The parser's messages go with the failure, so a mistyped diagram shows why it was refused.
    // An ASSERT leaves only the function it stands in, which is why the checks in parse do not end
    // the calling test.
    ASSERT_TRUE(accepted) << messages.str();
  }

  // Runs the generation sequence; what it printed lands in `printed`.
  Generation generate() {
    // A fresh stream for each call, so printed holds the messages of the last generation alone and
    // an empty string means that it was silent.
    std::ostringstream out;
    Generation result = theBlocks.generateStateEquations(matFile, out);
    printed = out.str();
    return result;
  }

  // Valid only once solveStateEquations has got as far as making the StateEqns; for an incomplete
  // diagram theBlocks.S is null. The reference dies with the next solve, which puts a new object
  // in its place.
  const StateEqns& S() const { return *theBlocks.S; }

  // Appends a summer chain of `pairs` from the first INPUT block to an OUTPUT
  // block of its own: the diagram then has more blocks than a diagram file
  // could declare under the old limits, and is solved as a sparse system.
  void padWithChain(int pairs = kPadPairs) {
    // An empty name means that no INPUT has been found yet, so the first in list order is kept.
    // The chain hangs on an existing input and feeds nothing back into the diagram, whose own
    // equations therefore stay as they were.
    std::string input;
    for (const auto& block : theBlocks) {
      if (block->kind == kInputKind && input.empty()) input = block->name;
    }
    ASSERT_FALSE(input.empty());
    zorvante_testing::DiagramBuilder chain;
    zorvante_testing::addSummerChain(chain, pairs, input, "padY", {}, "pad");
    ASSERT_TRUE(chain.appendTo(theBlocks));
  }

  // Far above the 8 entries up to which solveStateEquations takes the dense path, so a padded
  // diagram is solved by closeSparse however small it was before.
  static constexpr int kPadPairs = 60;

  ScratchDir dir;
  // Has to stay below dir: members are initialized in the order of their declaration, and this one
  // calls dir.file.
  std::string matFile = dir.file("out.mat");
  std::string printed;
};

// The text is what gets parsed; the description names the test in the Unsolvable suite and merely
// documents the diagram in AgainstDirectSolution.
struct Diagram {
  const char* what;
  const char* text;
};

const char* const kUnityFeedback =
    "* unity feedback around 1/(s+1)\n"
    "INPUT R\n"
    "SUMMER S + R - P\n"
    "FUNCTION P S\n"
    "POLE -1\n"
    "OUTPUT Y P\n";

// By hand: S = R - P goes into P's input, so E = -1 and F = 1. With D = 0 the loop matrix I - D*E
// is 1, and Ap = A + B*E*C = -1 + 1*(-1)*1 = -2, the pole of 1/(s+2).
TEST_F(GenerateStateEquations, UnityFeedbackConnectionMatrixAndClosedSystem) {
  parse(kUnityFeedback);
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(printed, "");

  // Rows: P's input, Y, S; columns: P's output, R, S.
  Eigen::MatrixXd K(3, 3);
  // The counts are those of the FUNCTION, INPUT, OUTPUT and SUMMER blocks, in that order, and K
  // must already have their size, here 3 by 3. Its elements need no initial value, since
  // setKValues zeroes them before it adds the connections.
  theBlocks.setKValues(K.data(), 1, 1, 1, 1);
  EXPECT_EQ(K, matrix(3, 3, {0, 0, 1, 1, 0, 0, -1, 1, 0}));
  // calculate1 overwrites both K and the object's E, F, G and H, so it runs on a copy and leaves
  // the generated system as it was for the checks below.
  StateEqns copy = S();
  ASSERT_TRUE(copy.calculate1(K));
  // Substituting S = -P + R turns P's row from (0, 0, 1) into (-1, 1, 0): the summer's column is
  // cleared once its content has moved to the sources.
  EXPECT_EQ(Eigen::MatrixXd(K.row(0)), matrix(1, 3, {-1, 1, 0}));

  EXPECT_EQ(S().A, matrix(1, 1, {-1}));
  EXPECT_EQ(S().B, matrix(1, 1, {1}));
  EXPECT_EQ(S().C, matrix(1, 1, {1}));
  EXPECT_EQ(S().D, matrix(1, 1, {0}));
  EXPECT_EQ(S().E, matrix(1, 1, {-1}));
  EXPECT_EQ(S().F, matrix(1, 1, {1}));
  EXPECT_EQ(S().G, matrix(1, 1, {1}));
  EXPECT_EQ(S().H, matrix(1, 1, {0}));
  EXPECT_EQ(S().Ap, matrix(1, 1, {-2}));
  EXPECT_EQ(S().Bp, matrix(1, 1, {1}));
  EXPECT_EQ(S().Gp, matrix(1, 1, {1}));
  EXPECT_EQ(S().Hp, matrix(1, 1, {0}));

  auto records = parseMatRecords(readBytes(matFile));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  EXPECT_EQ((*records)[0].name, "a");
  EXPECT_EQ((*records)[0].value, matrix(1, 1, {-2}));
}

TEST_F(GenerateStateEquations, SolvedWithoutAFileAsTheFileHoldsIt) {
  // The solve alone, dense and past the dense limit, leaves the matrices the
  // file would hold and writes nothing.
  for (bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "sparse" : "dense");
    theBlocks.clear();
    parse(kUnityFeedback);
    if (padded) padWithChain();
    std::ostringstream out;
    ASSERT_EQ(theBlocks.solveStateEquations(out), Generation::kGenerated);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(dir.entries().empty());
    // A copy, not a reference, because the generate call below solves again and replaces
    // theBlocks.S.
    const StateEqns solved = S();
    ASSERT_EQ(generate(), Generation::kGenerated);
    auto records = parseMatRecords(readBytes(matFile));
    ASSERT_TRUE(records);
    // In the order of the file's records, so that one index serves both.
    const Eigen::MatrixXd* const matrices[] = {&solved.Ap, &solved.Bp, &solved.Gp, &solved.Hp};
    for (int k = 0; k < 4; ++k) EXPECT_EQ((*records)[k].value, *matrices[k]);
    // The second round starts by expecting an empty directory, which the file of the first would
    // spoil.
    std::filesystem::remove(matFile);
  }
  theBlocks.clear();
  // P has no factor lines here, so the solve ends early; a failure must leave the directory as
  // empty as a success does.
  parse("INPUT R\nFUNCTION P R\nOUTPUT Y P\n");
  std::ostringstream out;
  EXPECT_EQ(theBlocks.solveStateEquations(out), Generation::kNotGenerated);
  EXPECT_TRUE(dir.entries().empty());
}

// P1 has two poles and takes states 0 and 1. P0 is a constant without a state, so it gets offset 2
// without using it up, and P2 gets 2 again; offsets are therefore not unique. The total is 2 + 0 +
// 1 = 3, and P0's gain sits at (1, 1) because it is the second FUNCTION block.
TEST_F(GenerateStateEquations, StateOffsetsFollowTheListOrder) {
  parse(
      "INPUT R\n"
      "FUNCTION P1 R\n"
      "POLE -1\nPOLE -2\n"
      "FUNCTION P0 P1\n"
      "CONSTANT 3\n"
      "FUNCTION P2 P0\n"
      "INTEGRATOR\n"
      "OUTPUT Y P2\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  std::map<std::string, int> offsets;
  for (const auto& block : theBlocks)
    if (block->kind == kFunctionKind) offsets[block->name] = block->n_index;
  EXPECT_EQ(offsets, (std::map<std::string, int>{{"P1", 0}, {"P0", 2}, {"P2", 2}}));
  EXPECT_EQ(S().n, 3);
  EXPECT_EQ(S().D(1, 1), 3.0);
}

// S0 = R - S1 = R - (-P) = R + P, so E and F are both 1 and the feedback cancels the pole: Ap = -1
// + 1 = 0. S0 also names S1 before S1 is declared, which the solve has to allow for.
TEST_F(GenerateStateEquations, SummerFeedingSummerCombinesSigns) {
  parse(
      "INPUT R\n"
      "SUMMER S0 + R - S1\n"
      "SUMMER S1 - P\n"
      "FUNCTION P S0\n"
      "POLE -1\n"
      "OUTPUT Y P\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(S().E, matrix(1, 1, {1}));
  EXPECT_EQ(S().F, matrix(1, 1, {1}));
  EXPECT_EQ(S().Ap, matrix(1, 1, {0}));
}

TEST_F(GenerateStateEquations, SummerReachedAlongTwoPathsCountsTwice) {
  // S2 = S0 + S1 = 2*S0 = 2*(R - P).
  parse(
      "INPUT R\n"
      "SUMMER S0 + R - P\n"
      "SUMMER S1 + S0\n"
      "SUMMER S2 + S0 + S1\n"
      "FUNCTION P S2\n"
      "POLE -1\n"
      "OUTPUT Y P\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(printed, "");
  // From 2*(R - P): -2 for P and 2 for R, hence Ap = -1 - 2 = -3 and Bp = 2.
  EXPECT_EQ(S().E, matrix(1, 1, {-2}));
  EXPECT_EQ(S().F, matrix(1, 1, {2}));
  EXPECT_EQ(S().Ap, matrix(1, 1, {-3}));
  EXPECT_EQ(S().Bp, matrix(1, 1, {2}));
}

// The summer's own entry in K is -1, so calculate1 inverts I - Kzz = 1 + 1 = 2 and scales the rest
// of its row by 0.5. No FUNCTION output enters the sum, so the pole stays at -1.
TEST_F(GenerateStateEquations, SummerThatFeedsItselfIsSolvedOut) {
  // S = R - S, so S = R/2.
  parse(
      "INPUT R\n"
      "SUMMER S + R - S\n"
      "FUNCTION P S\n"
      "POLE -1\n"
      "OUTPUT Y P\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(S().F, matrix(1, 1, {0.5}));
  EXPECT_EQ(S().Ap, matrix(1, 1, {-1}));
  EXPECT_EQ(S().Bp, matrix(1, 1, {0.5}));
}

// S = R + S gives I - Kzz = 1 - 1 = 0, and the pair S, T gives rows (1, -1) and (-1, 1), whose
// determinant is 0 as well. calculate1 then returns false, and since saving comes after solving,
// no file appears. The verdict is carried by the return value alone, with no message.
TEST_F(GenerateStateEquations, SummerLoopWithoutSolutionIsUnsolvable) {
  for (const char* loop :
       {"SUMMER S + R + S\nOUTPUT Y S\n", "SUMMER S + R + T\nSUMMER T + S\nOUTPUT Y T\n"}) {
    theBlocks.clear();
    parse(std::string("INPUT R\n") + loop);
    EXPECT_EQ(generate(), Generation::kUnsolvable) << loop;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  }
}

// Here the summers can be solved and the failure comes from calculate2. The first loop has I - D*E
// = 1 - 1*1 = 0. The second has rows (1, -1) and (-1, 1), where no element is zero but the
// determinant is, so a test for zero elements would not find it.
TEST_F(GenerateStateEquations, SingularAlgebraicLoopIsUnsolvable) {
  const char* const loops[] = {
      // A gain of 1 in positive feedback.
      "INPUT R\nSUMMER S + R + P\nFUNCTION P S\nCONSTANT 1\nOUTPUT Y P\n",
      // Two unit gains in a positive loop: I - D*E is singular, not zero.
      "INPUT R\nSUMMER S + R + Q\nFUNCTION P S\nCONSTANT 1\nFUNCTION Q P\nCONSTANT 1\n"
      "OUTPUT Y Q\n",
  };
  for (const char* loop : loops) {
    theBlocks.clear();
    parse(loop);
    EXPECT_EQ(generate(), Generation::kUnsolvable) << loop;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  }
}

// With no FUNCTION block there are no states: Ap is 0 by 0, and Bp and Gp keep the input and
// output counts in their other dimension. Hp = H holds Y = R1 - R2 as row (1, -1) and Z = R2 as
// row (0, 1).
TEST_F(GenerateStateEquations, WithoutFunctionBlocksOnlyTheFeedthroughRemains) {
  parse(
      "INPUT R1\n"
      "INPUT R2\n"
      "SUMMER S + R1 - R2\n"
      "OUTPUT Y S\n"
      "OUTPUT Z R2\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(S().Ap.rows(), 0);
  EXPECT_EQ(S().Ap.cols(), 0);
  EXPECT_EQ(S().Bp.rows(), 0);
  EXPECT_EQ(S().Bp.cols(), 2);
  EXPECT_EQ(S().Gp.rows(), 2);
  EXPECT_EQ(S().Gp.cols(), 0);
  EXPECT_EQ(S().Hp, matrix(2, 2, {1, -1, 0, 1}));
  // Three records hold empty matrices and take 22 bytes each, so that much is spent besides the
  // elements; the fourth adds the 4 doubles of Hp, 4 * 8 = 32 bytes.
  EXPECT_EQ(readBytes(matFile).size(), 22u + 22u + 22u + (22u + 32u));
}

TEST_F(GenerateStateEquations, IncompleteDiagramMakesNothing) {
  parse("INPUT R\nFUNCTION P R\nPOLE -1\n");
  EXPECT_EQ(generate(), Generation::kNotGenerated);
  EXPECT_EQ(printed,
            "//ERROR: Output of FunctionBlock [P] not connected\n"
            "//ERROR: System has no Output blocks\n");
  // isComplete is asked before the StateEqns is made, so a refused diagram leaves no half-filled
  // system behind.
  EXPECT_EQ(theBlocks.S, nullptr);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// P has a numerator of degree 2 over a denominator of degree 1, Q is sound, and Z has a leading
// denominator coefficient of 0. Both messages must appear, as solveStateEquations goes on
// installing after a failure and gives up only after the last block. The earlier file must
// survive, because saving is never reached.
TEST_F(GenerateStateEquations, EveryFaultyBlockReportsBeforeGenerationFails) {
  zorvante_testing::writeBytes(matFile, "old contents");
  parse(
      "INPUT R\n"
      "FUNCTION P R\n"
      "NUMPOLY 1 0 0\nPOLE -1\n"
      "FUNCTION Q P\n"
      "POLE -1\n"
      "FUNCTION Z Q\n"
      "CONSTANT 1\nDENTAU 0\n"
      "OUTPUT Y Z\n");
  EXPECT_EQ(generate(), Generation::kNotGenerated);
  EXPECT_EQ(printed,
            " rational polynomial problem in StateEqns\n"
            " leading coefficient is zero in StateEqns::installBlock\n");
  EXPECT_EQ(readBytes(matFile), "old contents");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.mat"});
}

// The number of messages pins how often each polynomial is computed: one more calcPoly call in the
// sequence would repeat a warning in front of the user. The skipped factor is no error, so
// generation still succeeds.
TEST_F(GenerateStateEquations, PolynomialsAreComputedOnlyWhereTheSequenceSaysSo) {
  // A skipped quadratic factor reports on every fold of its side: the state
  // count, the offsets and the installation for the denominator; the offsets
  // and the installation for the numerator.
  const std::string skipped = "\n\n omega is <= 0 in quad factor. ignored\n";
  parse("INPUT R\nFUNCTION P R\nPOLE -1\nDENQUAD 0.5 0\nOUTPUT Y P\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(printed, skipped + skipped + skipped);

  theBlocks.clear();
  parse("INPUT R\nFUNCTION P R\nPOLE -1\nNUMQUAD 0.5 0\nOUTPUT Y P\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(printed, skipped + skipped);
}

// Checks the helper itself, as the suites below rely on it: the leading comment keeps its place,
// and the blank line after POLE moves along with P.
TEST(ReversedStatements, KeepsFactorLinesWithTheirBlock) {
  EXPECT_EQ(reversedStatements("* c\nINPUT R\nFUNCTION P R\nPOLE -1\n\nOUTPUT Y P\n"),
            "* c\nOUTPUT Y P\nFUNCTION P R\nPOLE -1\n\nINPUT R\n");
}

// Each diagram is given as written and with its statements reversed: the
// verdict must not depend on the order.
class InEveryOrder : public GenerateStateEquations, public testing::WithParamInterface<Diagram> {
 protected:
  std::vector<std::string> orders() const {
    return {GetParam().text, reversedStatements(GetParam().text)};
  }
};

// Adds nothing; a type of its own lets the suite be instantiated with its own list of diagrams.
class Unsolvable : public InEveryOrder {};

TEST_P(Unsolvable, IsFatalAndWritesNothing) {
  for (const std::string& text : orders()) {
    theBlocks.clear();
    parse(text);
    EXPECT_EQ(generate(), Generation::kUnsolvable) << text;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  }
}

// The same diagrams, now past the dense limit, so the verdict comes from closeSparse instead of
// calculate1 and calculate2. The chain itself is solvable, hence the singular part must be found
// among many regular equations.
TEST_P(Unsolvable, IsFatalBesideALargeDiagram) {
  for (const std::string& text : orders()) {
    theBlocks.clear();
    parse(text);
    padWithChain();
    EXPECT_EQ(generate(), Generation::kUnsolvable) << text;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  }
}

// Some of these fail in the summers and some in the loop through the blocks. With two summers, P =
// -S2 = S1 = R + P, so I - D*E = 1 - (-1)*(-1) = 0. In the last web Z0..Z3 = (1, -1, -3, -1)
// satisfies all four summers with R = 0, for instance Z3 = 3 + 3 * -1... = 1 + 1 - 3 = -1, so the
// equations have no unique solution.
INSTANTIATE_TEST_SUITE_P(Diagrams, Unsolvable,
                         testing::Values(
                             // C has the feedthrough 1 and feeds itself: I - D*E = diag(1, 0, 1),
                             // a zero row and a zero column among non-zero ones.
                             Diagram{"unit feedthrough fed by itself beside other blocks",
                                     "INPUT R\n"
                                     "FUNCTION b d0\nDENTAU 3\n"
                                     "FUNCTION C C\nPOLE 4\nPOLE 2.6\nZERO 2 0.74\n"
                                     "FUNCTION d0 d0\nPOLE 0.8\n"
                                     "OUTPUT Y b\n"
                                     "OUTPUT Z R\n"},
                             // P's row (1 - 1, -1) is not zero, P's column is.
                             Diagram{"a zero column",
                                     "INPUT R\n"
                                     "SUMMER S + P + Q\n"
                                     "FUNCTION P S\nCONSTANT 1\n"
                                     "FUNCTION Q R\nPOLE -1\n"
                                     "OUTPUT Y P\n"},
                             // P's row is zero, its column is not: Q's feedthrough takes P.
                             Diagram{"a zero row",
                                     "INPUT R\n"
                                     "SUMMER S + R + P\n"
                                     "FUNCTION P S\nCONSTANT 1\n"
                                     "FUNCTION Q P\nNUMTAU 1\nDENTAU 2\n"
                                     "OUTPUT Y Q\n"},
                             Diagram{"a unit gain in a positive loop through two summers",
                                     "INPUT R\n"
                                     "SUMMER S1 + R + P\n"
                                     "SUMMER S2 - S1\n"
                                     "FUNCTION P S2\nCONSTANT -1\n"
                                     "OUTPUT Y P\n"},
                             Diagram{"summers passing a signal round in a circle",
                                     "INPUT R\n"
                                     "SUMMER A + R + B\n"
                                     "SUMMER B + C\n"
                                     "SUMMER C + B\n"
                                     "OUTPUT Y A\n"},
                             // I - Kzz is singular, yet beside a large diagram
                             // its sparse LU meets a rounding, not a zero: the
                             // condition decides.
                             Diagram{"a web of summers singular to working precision",
                                     "INPUT R\n"
                                     "SUMMER Z0 - Z0 - Z2 + Z1\n"
                                     "SUMMER Z1 - Z0 + R\n"
                                     "SUMMER Z2 + Z3 - Z0 + Z1\n"
                                     "SUMMER Z3 - Z3 - Z3 + Z2\n"
                                     "OUTPUT Y Z0\n"}),
                         [](const testing::TestParamInfo<Diagram>& info) {
                           // Test names must differ within a suite, so two diagrams must not share
                           // a description.
                           return zorvante_testing::testName(info.param.what);
                         });

// The determinant of I - Kzz is -1, so the system as a whole is regular although B and C refer to
// each other. Hp therefore lists A = 0 and C = -R.
TEST_F(GenerateStateEquations, SummerWebIsSolvedAsOneSystem) {
  // A = R + B, B = C, C = B + A: A = 0, B = C = -R. Taking one summer at a
  // time meets 1 - 1 on the way.
  parse(
      "INPUT R\n"
      "SUMMER A + R + B\n"
      "SUMMER B + C\n"
      "SUMMER C + B + A\n"
      "OUTPUT Y A\n"
      "OUTPUT Z C\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(S().Hp, matrix(2, 1, {0, -1}));
}

TEST_F(GenerateStateEquations, BlockNamedTwiceByOneSummerCountsTwice) {
  // E = 2R - G around 1/(s+1): 2/(s+2).
  parse("INPUT R\nSUMMER E + R + R - G\nFUNCTION G E\nPOLE -1\nOUTPUT Y G\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(S().F, matrix(1, 1, {2}));
  EXPECT_EQ(S().Ap, matrix(1, 1, {-2}));
  EXPECT_EQ(S().Bp, matrix(1, 1, {2}));

  // The opposite signs of one block add up to 1 - 1 = 0, so the input has no effect on Y; an
  // assignment instead of a sum in setKValues would leave -1 there.
  theBlocks.clear();
  parse("INPUT R\nSUMMER E + R - R\nOUTPUT Y E\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(S().Hp, matrix(1, 1, {0}));
  // In the connection matrix itself (rows Y, E; columns R, E): R cancels.
  Eigen::MatrixXd K(2, 2);
  // Without FUNCTION blocks the first row belongs to the output, which reads E and so has its 1 in
  // the second column.
  theBlocks.setKValues(K.data(), 0, 1, 1, 1);
  EXPECT_EQ(K, matrix(2, 2, {0, 1, 0, 0}));

  // S = R + S - S = R.
  theBlocks.clear();
  parse("INPUT R\nSUMMER S + R + S - S\nOUTPUT Y S\n");
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(S().Hp, matrix(1, 1, {1}));
}

// The expected text must match a run of the statements as written to the letter, line ends and
// order of messages included.
struct OutOfRange {
  const char* what;
  const char* text;
  const char* printed;  // for the statements as written
};

class NotGenerated : public GenerateStateEquations,
                     public testing::WithParamInterface<OutOfRange> {};

// The lines of a printout, sorted: messages come in list order.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Generation fails in either order, and the old file is written anew before each attempt so that
// any change to it would show. The messages of the reversed diagram come in another order, hence
// the comparison of sorted lines.
TEST_P(NotGenerated, ReportsAndLeavesTheFileAlone) {
  const OutOfRange& c = GetParam();
  for (const std::string& text : {std::string(c.text), reversedStatements(c.text)}) {
    theBlocks.clear();
    zorvante_testing::writeBytes(matFile, "old contents");
    parse(text);
    EXPECT_EQ(generate(), Generation::kNotGenerated) << text;
    EXPECT_EQ(sortedLines(printed), sortedLines(c.printed)) << text;
    EXPECT_EQ(readBytes(matFile), "old contents");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.mat"});
  }
  // One more run in the written order, because sorting hides the sequence of the messages; this
  // time the printout is compared as it is.
  theBlocks.clear();
  parse(c.text);
  generate();
  EXPECT_EQ(printed, c.printed);
}

const char* const kCoefficientP = "//ERROR: coefficient out of range in FUNCTION P\n";
// Printed by solveStateEquations itself, after all blocks were installed and the system was
// closed, when resultsFinite meets an Inf or a NaN.
const char* const kStateEquations = "//ERROR: state equations out of range\n";

// The largest double is about 1.8e308, so 1e200 * 1e200 overflows while each factor is still in
// range. The two cases ending in "first" have such a product too, yet expect only the message
// about the degree or the leading coefficient: a block reports one problem. In the last case D is
// infinite, so calculate2 fills the loop inverse with NaN, and the results fail the range check
// instead of counting as unsolvable.
INSTANTIATE_TEST_SUITE_P(
    Overflow, NotGenerated,
    testing::Values(
        OutOfRange{"numerator",
                   "INPUT R\nFUNCTION P R\nCONSTANT 1e200\nCONSTANT 1e200\nOUTPUT Y P\n",
                   kCoefficientP},
        OutOfRange{"numerator, beside a second block",
                   "INPUT R\nFUNCTION P R\nCONSTANT 1e200\nCONSTANT 1e200\n"
                   "FUNCTION Q P\nPOLE -1\nOUTPUT Y Q\n",
                   kCoefficientP},
        OutOfRange{"denominator", "INPUT R\nFUNCTION P R\nPOLE 1e200\nPOLE 1e200\nOUTPUT Y P\n",
                   kCoefficientP},
        OutOfRange{"quadratic factor of a tiny frequency",
                   "INPUT R\nFUNCTION P R\nDENQUAD 0.5 1e-300\nOUTPUT Y P\n", kCoefficientP},
        OutOfRange{
            "improper first",
            "INPUT R\nFUNCTION P R\nNUMPOLY 1e200 0 0\nCONSTANT 1e200\nPOLE -1\nOUTPUT Y P\n",
            " rational polynomial problem in StateEqns\n"},
        OutOfRange{"zero leading coefficient first",
                   "INPUT R\nFUNCTION P R\nCONSTANT 1e200\nCONSTANT 1e200\nDENTAU 0\nOUTPUT Y P\n",
                   " leading coefficient is zero in StateEqns::installBlock\n"},
        OutOfRange{"every block looked at",
                   "INPUT R\n"
                   "FUNCTION P R\nCONSTANT 1e200\nCONSTANT 1e200\n"
                   "FUNCTION Q P\nZERO 0\n"
                   "FUNCTION T Q\nPOLE 1e300 1e300\n"
                   "OUTPUT Y T\n",
                   "//ERROR: coefficient out of range in FUNCTION P\n"
                   " rational polynomial problem in StateEqns\n"
                   "//ERROR: coefficient out of range in FUNCTION T\n"},
        // Every block is in range; a = -1e305 - 1e305*1e300 is not.
        OutOfRange{"only in the products of the closed system",
                   "INPUT R\nSUMMER S + R - P\nFUNCTION P S\nNUMPOLY 1e300\nDENPOLY 1e-305 1\n"
                   "OUTPUT Y P\n",
                   kStateEquations},
        // d and c of the block overflow in the division; without a loop a
        // meets them only as 0 * Inf.
        OutOfRange{"feedthrough out of range, no loop",
                   "INPUT R\nFUNCTION P R\nNUMPOLY 1e300 1\nDENPOLY 1e-300 1\nOUTPUT Y P\n",
                   kStateEquations},
        // I - D*E is not finite: out of range, not unsolvable.
        OutOfRange{"feedthrough out of range in a loop",
                   "INPUT R\nSUMMER S + R - P\nFUNCTION P S\nNUMPOLY 1e300 1\nDENPOLY 1e-300 1\n"
                   "OUTPUT Y P\n",
                   kStateEquations}),
    [](const testing::TestParamInfo<OutOfRange>& info) {
      return zorvante_testing::testName(info.param.what);
    });

// ---------------------------------------------------------------------------
// The closed system against a direct solution of the diagram's equations.

using zorvante_testing::Complex;
using zorvante_testing::ComplexMatrix;

// Agreement asked of the two ways to the transfer matrix.
constexpr double kRelTol = 1e-9;

// Works on theBlocks as it stands, so the diagram just generated must still be loaded.
ComplexMatrix directTransfer(Complex s, int Nr, int Nc) {
  return zorvante_testing::directTransfer(theBlocks, s, Nr, Nc);
}
using zorvante_testing::writtenTransfer;

class AgainstDirectSolution : public GenerateStateEquations,
                              public testing::WithParamInterface<Diagram> {
 protected:
  // The diagram in both orders, padded with a chain when `padded`, whose
  // output is then compared on its own: a fault in the diagram's own outputs
  // must not hide in the norm of the chain's.
  void expectAgreement(bool padded) {
    for (const std::string& text :
         {std::string(GetParam().text), reversedStatements(GetParam().text)}) {
      SCOPED_TRACE(text);
      theBlocks.clear();
      parse(text);
      if (padded) padWithChain();
      ASSERT_EQ(generate(), Generation::kGenerated) << printed;
      auto records = parseMatRecords(readBytes(matFile));
      ASSERT_TRUE(records);
      ASSERT_EQ(records->size(), 4u);
      const int Nr = S().Nr, Nc = S().Nc;
      // The chain is appended after the diagram's own blocks, so its single output is the last row
      // of the transfer matrix and the rows above it belong to the diagram.
      const int own = padded ? Nc - 1 : Nc;
      // None of the points is real, so a real pole such as -1 or -3 cannot be hit, and agreement
      // at several points is hard to reach by chance.
      for (Complex s :
           {Complex(0.3, 0.7), Complex(-0.45, 2.1), Complex(1.7, -0.6), Complex(0, 3.3)}) {
        const ComplexMatrix direct = directTransfer(s, Nr, Nc);
        const ComplexMatrix written = writtenTransfer(*records, s);
        expectClose(written.topRows(own), direct.topRows(own), s);
        if (padded) expectClose(written.bottomRows(1), direct.bottomRows(1), s);
      }
    }
  }

  static void expectClose(const ComplexMatrix& written, const ComplexMatrix& direct, Complex s) {
    // The error is measured relative to the direct solution, which says little if that is almost
    // zero; such a diagram or point is rejected as a test case. For a norm of 2 the allowed
    // difference is 2e-9.
    ASSERT_GT(direct.norm(), 1e-6) << "s = " << s;
    EXPECT_LE((written - direct).norm(), kRelTol * direct.norm()) << "s = " << s << "\nwritten\n"
                                                                  << written << "\ndirect\n"
                                                                  << direct;
  }
};

// Solved by the dense path: the largest diagrams of the list have 8 blocks, just at its limit. A
// ninth block in one of them would silently move this test to the sparse path.
TEST_P(AgainstDirectSolution, TransferMatricesAgree) { expectAgreement(false); }

TEST_P(AgainstDirectSolution, TransferMatricesAgreeBesideALargeDiagram) { expectAgreement(true); }

// The diagrams mix the difficulties that have to be solved together. In the third, SA = R - SA
// gives R/2, so S1 = S0 - R/2 and S2 = 2*S0 - R/2 = 1.5*R - 2*P. In the summer web A = 0 and B = C
// = P - R1, so P is fed by its own output through its feedthrough.
INSTANTIATE_TEST_SUITE_P(Diagrams, AgainstDirectSolution,
                         testing::Values(Diagram{"unity feedback", kUnityFeedback},
                                         Diagram{"nested loops",
                                                 "INPUT R\n"
                                                 "SUMMER S1 + R - P2\n"
                                                 "SUMMER S2 + S1 - HF\n"
                                                 "FUNCTION P1 S2\n"
                                                 "POLE -1\nPOLE -3\nCONSTANT 4\n"
                                                 "FUNCTION P2 P1\n"
                                                 "ZERO -2\nPOLE -1 2\n"
                                                 "FUNCTION HF P1\n"
                                                 "CONSTANT 2\nPOLE -4\n"
                                                 "OUTPUT Y P2\n"},
                                         Diagram{
                                             "summers feeding summers, two paths, a summer loop",
                                             "INPUT R\n"
                                             "SUMMER S0 + R - P\n"
                                             "SUMMER S1 + S0 - SA\n"
                                             "SUMMER S2 + S0 + S1\n"
                                             "SUMMER SA + R - SB\n"
                                             "SUMMER SB + SA\n"
                                             "FUNCTION P S2\n"
                                             "DENPOLY 2 3 7\n"
                                             "OUTPUT Y P\n"},
                                         Diagram{"two inputs, three outputs, feedthrough",
                                                 "INPUT R1\n"
                                                 "INPUT R2\n"
                                                 "SUMMER S + R1 - P2 + R2\n"
                                                 "FUNCTION P1 S\n"
                                                 "NUMTAU 0.5\nDENQUAD 0.3 2\n"
                                                 "FUNCTION P2 P1\n"
                                                 "ZERO -2\nPOLE -5\nCONSTANT 3\n"
                                                 "OUTPUT Y1 P2\n"
                                                 "OUTPUT Y2 S\n"
                                                 "OUTPUT Y3 R2\n"},
                                         Diagram{"algebraic loop through feedthrough",
                                                 "INPUT R\n"
                                                 "SUMMER S + R - P\n"
                                                 "FUNCTION Q S\n"
                                                 "NUMPOLY 1 0 1\nPOLE -1 2\nDENTAU 0.5\n"
                                                 "FUNCTION P Q\n"
                                                 "CONSTANT 2\nNUMPOLY 1 3\nDENPOLY 2 1\n"
                                                 "OUTPUT Y P\n"
                                                 "OUTPUT Z Q\n"},
                                         Diagram{"positive feedback, integrator, summer self-term",
                                                 "INPUT R\n"
                                                 "SUMMER S + R - S + P\n"
                                                 "FUNCTION P S\n"
                                                 "DENPOLY 3 1 2\nINTEGRATOR\nNUMQUAD 0.7 5\n"
                                                 "OUTPUT Y P\n"},
                                         Diagram{"a summer web around feedthrough blocks",
                                                 "INPUT R1\n"
                                                 "INPUT R2\n"
                                                 "SUMMER A + R1 + B - P\n"
                                                 "SUMMER B + C\n"
                                                 "SUMMER C + B + A\n"
                                                 "FUNCTION P C\n"
                                                 "NUMTAU 1\nDENTAU 0.5\n"
                                                 "SUMMER D + P + P + R2\n"
                                                 "OUTPUT Y D\n"},
                                         Diagram{"feedthrough blocks in series in a loop",
                                                 "INPUT R\n"
                                                 "SUMMER S + R - B\n"
                                                 "FUNCTION A S\n"
                                                 "NUMPOLY 2 1\nDENPOLY 1 3\n"
                                                 "FUNCTION B A\n"
                                                 "CONSTANT 0.5\nNUMTAU 1\nDENTAU 0.25\n"
                                                 "OUTPUT Y A\n"}),
                         [](const testing::TestParamInfo<Diagram>& info) {
                           // Named by position, so a diagram inserted in the middle renames the
                           // tests after it; adding at the end keeps the names.
                           return "diagram" + std::to_string(info.index);
                         });

}  // namespace
