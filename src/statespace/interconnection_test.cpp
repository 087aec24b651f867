#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <complex>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "diagram/block_parser.h"
#include "diagram/blocks.h"
#include "driver/driver.h"
#include "statespace/state_eqns.h"
#include "statespace/test_support.h"
#include "text/ascii_file.h"
#include "transfer/factors.h"

namespace {

using statespace_testing::parseMatRecords;
using statespace_testing::readBytes;
using statespace_testing::ScratchDir;

Eigen::MatrixXd matrix(Eigen::Index rows, Eigen::Index cols, const std::vector<double>& byRows) {
  Eigen::MatrixXd m(rows, cols);
  for (Eigen::Index i = 0; i < rows; ++i)
    for (Eigen::Index j = 0; j < cols; ++j) m(i, j) = byRows[i * cols + j];
  return m;
}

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
    ASSERT_TRUE(accepted) << messages.str();
  }

  // Runs the generation sequence; what it printed lands in `printed`.
  Generation generate() {
    std::ostringstream out;
    Generation result = theBlocks.generateStateEquations(matFile, out);
    printed = out.str();
    return result;
  }

  const StateEqns& S() const { return *theBlocks.S; }

  ScratchDir dir;
  std::string matFile = dir.file("out.mat");
  std::string printed;
};

const char* const kUnityFeedback =
    "* unity feedback around 1/(s+1)\n"
    "INPUT R\n"
    "SUMMER S + R - P\n"
    "FUNCTION P S\n"
    "POLE -1\n"
    "OUTPUT Y P\n";

TEST_F(GenerateStateEquations, UnityFeedbackConnectionMatrixAndClosedSystem) {
  parse(kUnityFeedback);
  ASSERT_EQ(generate(), Generation::kGenerated);
  EXPECT_EQ(printed, "");

  // Rows: P's input, Y, S; columns: P's output, R, S.
  Eigen::MatrixXd K;
  theBlocks.setKValues(K, 1, 1, 1, 1);
  EXPECT_EQ(K, matrix(3, 3, {0, 0, 1, 1, 0, 0, -1, 1, 0}));
  StateEqns copy = S();
  ASSERT_TRUE(copy.calculate1(K));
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
  EXPECT_EQ(S().E, matrix(1, 1, {-2}));
  EXPECT_EQ(S().F, matrix(1, 1, {2}));
  EXPECT_EQ(S().Ap, matrix(1, 1, {-3}));
  EXPECT_EQ(S().Bp, matrix(1, 1, {2}));
}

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
  EXPECT_EQ(readBytes(matFile).size(), 22u + 22u + 22u + (22u + 32u));
}

TEST_F(GenerateStateEquations, IncompleteDiagramMakesNothing) {
  parse("INPUT R\nFUNCTION P R\nPOLE -1\n");
  EXPECT_EQ(generate(), Generation::kNotGenerated);
  EXPECT_EQ(printed,
            "//ERROR: Output of FunctionBlock [P] not connected\n"
            "//ERROR: System has no Output blocks\n");
  EXPECT_EQ(theBlocks.S, nullptr);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST_F(GenerateStateEquations, EveryFaultyBlockReportsBeforeGenerationFails) {
  statespace_testing::writeBytes(matFile, "old contents");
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

// ---------------------------------------------------------------------------
// The closed system against a direct solution of the diagram's equations.

using Complex = std::complex<double>;
using ComplexMatrix = Eigen::MatrixXcd;

// Agreement asked of the two ways to the transfer matrix.
constexpr double kRelTol = 1e-9;

Complex evaluateFactor(const Factor& f, Complex s) {
  const std::vector<double>& v = f.values;
  switch (f.kind) {
    case kZero:
    case kPole:
      if (std::fabs(v[1]) >= pow(10.0, -306.0))
        return (s - Complex(v[0], v[1])) * (s - Complex(v[0], -v[1]));
      return s - v[0];
    case kNumPoly:
    case kDenPoly: {
      // Stored constant term first.
      Complex sum = 0.0, power = 1.0;
      for (double c : v) {
        sum += c * power;
        power *= s;
      }
      return sum;
    }
    case kConstant:
      return v[0];
    case kNumTau:
    case kDenTau:
      return 1.0 + v[0] * s;
    case kNumQuad:
    case kDenQuad:
      if (v[1] > pow(10.0, -306.0)) return 1.0 + 2.0 * v[0] * s / v[1] + (s / v[1]) * (s / v[1]);
      return 1.0;
    case kIntegrator:
      return s;
    default:
      ADD_FAILURE() << "factor kind " << f.kind;
      return 1.0;
  }
}

Complex transferFunction(const Block& block, Complex s) {
  Complex num = 1.0, den = 1.0;
  for (const Factor& f : block.p->factors()) {
    if (f.kind <= kNumQuad) {
      num *= evaluateFactor(f, s);
    } else {
      den *= evaluateFactor(f, s);
    }
  }
  return num / den;
}

// Solves the signal equations of theBlocks at s, one unknown per block:
// INPUT = its r, FUNCTION = T(s) * its input, SUMMER = signed sum, OUTPUT =
// its source. Column j holds the OUTPUT signals for r = unit vector j.
ComplexMatrix directTransfer(Complex s, int Nr, int Nc) {
  std::map<const Block*, int> position;
  std::vector<const Block*> blocks;
  for (const auto& block : theBlocks) {
    position[block.get()] = static_cast<int>(blocks.size());
    blocks.push_back(block.get());
  }
  const int m = static_cast<int>(blocks.size());
  ComplexMatrix M = ComplexMatrix::Identity(m, m);
  for (int row = 0; row < m; ++row) {
    const Block& b = *blocks[row];
    if (b.kind == kFunctionKind) M(row, position.at(b.i1)) -= transferFunction(b, s);
    if (b.kind == kOutputKind) M(row, position.at(b.i1)) -= 1.0;
    if (b.kind == kSummerKind) {
      const Block* inputs[] = {b.i1, b.i2, b.i3};
      const int signs[] = {b.sign1, b.sign2, b.sign3};
      for (int k = 0; k < 3; ++k)
        if (signs[k] != 0) M(row, position.at(inputs[k])) -= double(signs[k]);
    }
  }
  ComplexMatrix rhs = ComplexMatrix::Zero(m, Nr);
  for (int row = 0; row < m; ++row)
    if (blocks[row]->kind == kInputKind) rhs(row, blocks[row]->index) = 1.0;
  const ComplexMatrix signals = M.fullPivLu().solve(rhs);
  ComplexMatrix c(Nc, Nr);
  for (int row = 0; row < m; ++row)
    if (blocks[row]->kind == kOutputKind) c.row(blocks[row]->index) = signals.row(row);
  return c;
}

// d + c*(sI - a)^-1*b from the records written to the file.
ComplexMatrix writtenTransfer(const std::vector<statespace_testing::MatRecord>& r, Complex s) {
  const ComplexMatrix a = r[0].value.cast<Complex>();
  const ComplexMatrix b = r[1].value.cast<Complex>();
  const ComplexMatrix c = r[2].value.cast<Complex>();
  const ComplexMatrix d = r[3].value.cast<Complex>();
  const ComplexMatrix sI_a = s * ComplexMatrix::Identity(a.rows(), a.cols()) - a;
  return d + c * sI_a.fullPivLu().solve(b);
}

struct Diagram {
  const char* what;
  const char* text;
};

class AgainstDirectSolution : public GenerateStateEquations,
                              public testing::WithParamInterface<Diagram> {};

TEST_P(AgainstDirectSolution, TransferMatricesAgree) {
  parse(GetParam().text);
  ASSERT_EQ(generate(), Generation::kGenerated) << printed;
  auto records = parseMatRecords(readBytes(matFile));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  const int Nr = S().Nr, Nc = S().Nc;
  for (Complex s : {Complex(0.3, 0.7), Complex(-0.45, 2.1), Complex(1.7, -0.6), Complex(0, 3.3)}) {
    const ComplexMatrix direct = directTransfer(s, Nr, Nc);
    const ComplexMatrix written = writtenTransfer(*records, s);
    ASSERT_GT(direct.norm(), 1e-6) << "s = " << s;
    EXPECT_LE((written - direct).norm(), kRelTol * direct.norm()) << "s = " << s << "\nwritten\n"
                                                                  << written << "\ndirect\n"
                                                                  << direct;
  }
}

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
                                         Diagram{"feedthrough blocks in series in a loop",
                                                 "INPUT R\n"
                                                 "SUMMER S + R - B\n"
                                                 "FUNCTION A S\n"
                                                 "NUMPOLY 2 1\nDENPOLY 1 3\n"
                                                 "FUNCTION B A\n"
                                                 "CONSTANT 0.5\nNUMTAU 1\nDENTAU 0.25\n"
                                                 "OUTPUT Y A\n"}),
                         [](const testing::TestParamInfo<Diagram>& info) {
                           return "diagram" + std::to_string(info.index);
                         });

}  // namespace
