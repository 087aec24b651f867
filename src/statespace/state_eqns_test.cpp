/*
 * Checks how StateEqns places one FUNCTION block in the stacked matrices, in dense and in sparse
 * storage, and which blocks it refuses, then the polynomial and printing helpers. The block tests
 * build a FunctionBlock from coefficients or factors, give it its index and first state, install
 * it in a fresh model and compare whole matrices with a short list of expected non-zeros, so a
 * stray element fails as surely as a missing one. The summers' equations and the closed system are
 * not solved here: showResults prints matrices that its test fills in by hand.
 */
#include "statespace/state_eqns.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diagram/block.h"
#include "transfer/factors.h"

namespace {

// A FUNCTION block numerator(s)/denominator(s), both given highest power
// first as in a diagram file.
std::unique_ptr<FunctionBlock> makeFunction(const std::vector<double>& num,
                                            const std::vector<double>& den, int index,
                                            int n_index) {
  auto block = std::make_unique<FunctionBlock>("P" + std::to_string(index));
  block->p = std::make_unique<Factors>();
  // Anything add writes lands in this local stream and is dropped, so a caller's check of its own
  // `out` covers installBlock alone.
  std::ostringstream out;
  block->p->add(Factor(kNumPoly, num), out);
  block->p->add(Factor(kDenPoly, den), out);
  // installBlock needs both set beforehand: index picks the block's column of B and row of C,
  // n_index its first state.
  block->index = index;
  block->n_index = n_index;
  return block;
}

struct Entry {
  int row, col;
  double value;
};

// Positions not listed stay zero, which lets an equality check on the result catch stray elements.
// If a position is listed twice, the last value wins.
Eigen::MatrixXd withEntries(Eigen::Index rows, Eigen::Index cols,
                            const std::vector<Entry>& entries) {
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(rows, cols);
  for (const Entry& e : entries) m(e.row, e.col) = e.value;
  return m;
}

// A block with index 1 and n_index 3 in a model of 5 states and 2 blocks.
struct CanonicalCase {
  const char* what;
  std::vector<double> num, den;  // highest power first
  // Expected non-zeros at positions in the whole model, not within the block: the first state is
  // row and column 3, the input is column 1 of B and D, the output is row 1 of C and D. An empty
  // list expects a zero matrix.
  std::vector<Entry> A, B, C, D;
};

// Both TEST_Ps on this fixture run every case, so a new case is checked under dense and sparse
// storage alike.
class InstallBlock : public testing::TestWithParam<CanonicalCase> {};

TEST_P(InstallBlock, PlacesExactlyTheCanonicalEntries) {
  std::ostringstream out;
  const CanonicalCase& r = GetParam();
  StateEqns S(5, 2, 1, 1, 0);
  auto block = makeFunction(r.num, r.den, 1, 3);
  EXPECT_TRUE(S.installBlock(*block, out));
  EXPECT_EQ(out.str(), "");
  // The comparison is exact, without a tolerance. That suits the present cases, whose quotients,
  // such as 5/2 and 1/4, have exact binary values; a case with 1/3 in it could fail on rounding.
  EXPECT_EQ(S.A, withEntries(5, 5, r.A)) << S.A;
  EXPECT_EQ(S.B, withEntries(5, 2, r.B)) << S.B;
  EXPECT_EQ(S.C, withEntries(2, 5, r.C)) << S.C;
  EXPECT_EQ(S.D, withEntries(2, 2, r.D)) << S.D;
}

// In the first case the lead 2 divides the denominator: the last row of A is -6/2 = -3 and -5/2 =
// -2.5, and B gets 1/2, while C takes the numerator 2, 1 undivided, lowest power first. In the
// second, 3s+4 = 3(s+2) - 2, so D gets the quotient 3 and C the remainder -2. 5/2 has no state and
// reaches D only.
INSTANTIATE_TEST_SUITE_P(
    Examples, InstallBlock,
    testing::Values(CanonicalCase{"(s+2)/(2s^2+5s+6)",
                                  {1, 2},
                                  {2, 5, 6},
                                  {{3, 4, 1.0}, {4, 3, -3.0}, {4, 4, -2.5}},
                                  {{4, 1, 0.5}},
                                  {{1, 3, 2.0}, {1, 4, 1.0}},
                                  {}},
                    CanonicalCase{"(3s+4)/(s+2)",
                                  {3, 4},
                                  {1, 2},
                                  {{3, 3, -2.0}},
                                  {{3, 1, 1.0}},
                                  {{1, 3, -2.0}},
                                  {{1, 1, 3.0}}},
                    CanonicalCase{"5/2", {5}, {2}, {}, {}, {}, {{1, 1, 2.5}}},
                    CanonicalCase{"1/(4s^2+2)",
                                  {1},
                                  {4, 0, 2},
                                  {{3, 4, 1.0}, {4, 3, -0.5}},
                                  {{4, 1, 0.25}},
                                  {{1, 3, 1.0}},
                                  {}},
                    CanonicalCase{
                        "3/(2s+1)", {3}, {2, 1}, {{3, 3, -0.5}}, {{3, 1, 0.5}}, {{1, 3, 3.0}}, {}},
                    // Only the numerator's coefficients reach C.
                    CanonicalCase{"7/(s^2+3s+2)",
                                  {7},
                                  {1, 3, 2},
                                  {{3, 4, 1.0}, {4, 3, -2.0}, {4, 4, -3.0}},
                                  {{4, 1, 1.0}},
                                  {{1, 3, 7.0}},
                                  {}},
                    // (2s^2+3s+5)/(2s^2+4s+8): quotient 1, remainder -s-3.
                    CanonicalCase{"(2s^2+3s+5)/(2s^2+4s+8)",
                                  {2, 3, 5},
                                  {2, 4, 8},
                                  {{3, 4, 1.0}, {4, 3, -4.0}, {4, 4, -2.0}},
                                  {{4, 1, 0.5}},
                                  {{1, 3, -3.0}, {1, 4, -1.0}},
                                  {{1, 1, 1.0}}}),
    [](const testing::TestParamInfo<CanonicalCase>& info) {
      // gtest allows only letters, digits and underscores in a test name, which rules out the
      // formulas in `what`. Cases are named by position from case0, so inserting one renames those
      // after it.
      return "case" + std::to_string(info.index);
    });

TEST(StateEqnsConstruction, GivesEveryMatrixItsSize) {
  // States, FUNCTION, INPUT and OUTPUT blocks get four different counts, so a matrix with two
  // dimensions swapped cannot pass.
  StateEqns S(3, 2, 4, 5, 1);
  EXPECT_EQ(S.A.rows(), 3);
  EXPECT_EQ(S.A.cols(), 3);
  EXPECT_EQ(S.B.rows(), 3);
  EXPECT_EQ(S.B.cols(), 2);
  EXPECT_EQ(S.C.rows(), 2);
  EXPECT_EQ(S.C.cols(), 3);
  EXPECT_EQ(S.D.rows(), 2);
  EXPECT_EQ(S.D.cols(), 2);
  EXPECT_EQ(S.E.rows(), 2);
  EXPECT_EQ(S.E.cols(), 2);
  EXPECT_EQ(S.F.rows(), 2);
  EXPECT_EQ(S.F.cols(), 4);
  EXPECT_EQ(S.G.rows(), 5);
  EXPECT_EQ(S.G.cols(), 2);
  EXPECT_EQ(S.H.rows(), 5);
  EXPECT_EQ(S.H.cols(), 4);
  // A tolerance of 0 makes isZero demand exact zeros.
  EXPECT_TRUE(S.A.isZero(0) && S.B.isZero(0) && S.C.isZero(0) && S.D.isZero(0));
  EXPECT_TRUE(S.E.isZero(0) && S.F.isZero(0) && S.G.isZero(0) && S.H.isZero(0));
  // Sizes cannot be negative, so a sum of 0 means that each of the four is empty before the closed
  // system is computed.
  EXPECT_EQ(S.Ap.size() + S.Bp.size() + S.Gp.size() + S.Hp.size(), 0);
  EXPECT_EQ(S.n, 3);
  EXPECT_EQ(S.Ns, 1);
}

// The elements placed under sparse storage as a dense matrix; a position
// placed twice fails.
Eigen::MatrixXd fromPlaced(Eigen::Index rows, Eigen::Index cols,
                           const std::vector<Eigen::Triplet<double>>& placed) {
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(rows, cols);
  Eigen::MatrixXi count = Eigen::MatrixXi::Zero(rows, cols);
  for (const auto& e : placed) {
    m(e.row(), e.col()) = e.value();
    // Assigning alone would hide a repeated position, whereas Eigen's setFromTriplets by default
    // adds the two values, so the count is checked as well. EXPECT is used because ASSERT macros
    // need a function returning void.
    EXPECT_EQ(++count(e.row(), e.col()), 1) << "(" << e.row() << ", " << e.col() << ")";
  }
  return m;
}

TEST_P(InstallBlock, SparseStoragePlacesTheSameEntries) {
  std::ostringstream out;
  const CanonicalCase& r = GetParam();
  StateEqns S(5, 2, 1, 1, 0, Storage::kSparse);
  auto block = makeFunction(r.num, r.den, 1, 3);
  EXPECT_TRUE(S.installBlock(*block, out));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(fromPlaced(5, 5, S.placed.A), withEntries(5, 5, r.A));
  EXPECT_EQ(fromPlaced(5, 2, S.placed.B), withEntries(5, 2, r.B));
  EXPECT_EQ(fromPlaced(2, 5, S.placed.C), withEntries(2, 5, r.C));
  EXPECT_EQ(fromPlaced(2, 2, S.placed.D), withEntries(2, 2, r.D));
  // The dense matrices are not made.
  EXPECT_EQ(S.A.size() + S.B.size() + S.C.size() + S.D.size() + S.E.size(), 0);
}

TEST(StateEqnsInstall, OrderOfBlocksDoesNotMatter) {
  std::ostringstream out;
  // This block is of second order and takes states 0 and 1, so the other starts at n_index 2 and
  // the model has 3 states.
  auto first = makeFunction({1, 2}, {2, 5, 6}, 0, 0);
  auto second = makeFunction({3, 4}, {1, 2}, 1, 2);
  StateEqns forward(3, 2, 1, 1, 0), backward(3, 2, 1, 1, 0);
  EXPECT_TRUE(forward.installBlock(*first, out));
  EXPECT_TRUE(forward.installBlock(*second, out));
  EXPECT_TRUE(backward.installBlock(*second, out));
  EXPECT_TRUE(backward.installBlock(*first, out));
  EXPECT_EQ(forward.A, backward.A);
  EXPECT_EQ(forward.B, backward.B);
  EXPECT_EQ(forward.C, backward.C);
  EXPECT_EQ(forward.D, backward.D);
  // Both blocks are really there.
  EXPECT_EQ(forward.A(2, 2), -2.0);
  EXPECT_EQ(forward.A(1, 1), -2.5);
}

struct Refusal {
  const char* what;
  std::vector<double> num, den;
  // The whole text as printed, with its leading blank and final newline; it is compared exactly.
  const char* message;
};

class InstallBlockRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(InstallBlockRefuses, PrintsItsMessageAndPlacesNothing) {
  // The verdict is the multiplied-out polynomials', whichever the realisation.
  for (Realisation realisation : {Realisation::kCompanion, Realisation::kFactors}) {
    std::ostringstream out;
    const Refusal& r = GetParam();
    // Three states are more than any refused block here would need, so an element placed before
    // the refusal would show up in the matrices.
    StateEqns S(3, 1, 1, 1, 0, Storage::kDense, realisation);
    auto block = makeFunction(r.num, r.den, 0, 0);
    EXPECT_FALSE(S.installBlock(*block, out));
    EXPECT_EQ(out.str(), r.message);
    EXPECT_TRUE(S.A.isZero(0) && S.B.isZero(0) && S.C.isZero(0) && S.D.isZero(0));
    EXPECT_TRUE(S.A.allFinite() && S.B.allFinite() && S.C.allFinite() && S.D.allFinite());
  }
}

// The degree is counted from the coefficients given, so {0, 1} is of degree 1 in spite of its zero
// lead, and {1}/{0, 1} passes as proper before its lead is refused. The lead is held against a
// small bound, not against 0: -1e-307 is a normal non-zero double and is still refused, while
// LeadAboveTheBoundIsAccepted shows 1e-300 passing.
INSTANTIATE_TEST_SUITE_P(
    Faults, InstallBlockRefuses,
    testing::Values(
        Refusal{"improper", {1, 0, 0}, {1, 1}, " rational polynomial problem in StateEqns\n"},
        // An improper function is reported as such, whatever its leading coefficient.
        Refusal{"improper, zero lead", {1, 0}, {0}, " rational polynomial problem in StateEqns\n"},
        Refusal{"strictly proper, zero lead",
                {1},
                {0, 1},
                " leading coefficient is zero in StateEqns::installBlock\n"},
        Refusal{"equal degrees, zero lead",
                {1, 1},
                {0, 1},
                " leading coefficient is zero in StateEqns::installBlock\n"},
        Refusal{"lead below the bound",
                {1},
                {-1e-307, 2},
                " leading coefficient is zero in StateEqns::installBlock\n"}),
    [](const testing::TestParamInfo<Refusal>& info) {
      return "case" + std::to_string(info.index);
    });

TEST(StateEqnsInstall, LeadAboveTheBoundIsAccepted) {
  std::ostringstream out;
  StateEqns S(1, 1, 1, 1, 0);
  auto block = makeFunction({1}, {1e-300, 1}, 0, 0);
  EXPECT_TRUE(S.installBlock(*block, out));
  // B holds 1/lead. The division may round to a neighbour of the literal 1e300, so this check
  // allows a few units in the last place.
  EXPECT_DOUBLE_EQ(S.B(0, 0), 1e300);
}

// A block of the given factors, index 0 and n_index 0.
std::unique_ptr<FunctionBlock> factorBlock(const std::vector<Factor>& factors) {
  // Neither index nor n_index is assigned here; a test that wants other values sets them on the
  // returned block before installing it.
  auto block = std::make_unique<FunctionBlock>("F");
  block->p = std::make_unique<Factors>(factors.size());
  std::ostringstream out;
  for (const Factor& f : factors) block->p->add(f, out);
  return block;
}

TEST(StateEqnsInstall, FactorsOutOfRangeAreMultipliedOut) {
  // 1/((1e-310 s + 1)(1e10 s + 1)): the product's lead 1e-300 is in range,
  // the first section's size 1e310 is not.
  const std::vector<Factor> factors = {Factor(kDenTau, {1e-310}), Factor(kDenTau, {1e10})};
  std::ostringstream out;
  StateEqns canonical(2, 1, 1, 1, 0);
  StateEqns sections(2, 1, 1, 1, 0, Storage::kDense, Realisation::kFactors);
  auto first = factorBlock(factors);
  auto second = factorBlock(factors);
  // ASSERT matters here: if both blocks were refused, both models would be all zeros and the
  // comparisons below would pass for nothing.
  ASSERT_TRUE(canonical.installBlock(*first, out));
  ASSERT_TRUE(sections.installBlock(*second, out));
  EXPECT_EQ(out.str(), "");
  // Exact equality is expected because the sections are given up with nothing placed, and the
  // block then takes the same canonical route as the other model.
  EXPECT_EQ(sections.A, canonical.A);
  EXPECT_EQ(sections.B, canonical.B);
  EXPECT_EQ(sections.C, canonical.C);
  EXPECT_EQ(sections.D, canonical.D);
}

TEST(StateEqnsInstall, FactorsAreSectionsAtTheBlocksOffsets) {
  // 8/((s + 1)(s^2 + 2s + 4)) as block 1 from state 1: the pole's section
  // first, then the resonant pair's, scaled by its size 2 and fed by the
  // pole's output.
  const std::vector<Factor> factors = {Factor(kDenQuad, {0.5, 2}), Factor(kPole, {-1, 0}),
                                       Factor(kConstant, {2})};
  // The factors list the resonant pair before the pole, yet the pole is expected in the lower
  // state: the sections do not follow the order in which factors were added.
  for (Storage storage : {Storage::kDense, Storage::kSparse}) {
    std::ostringstream out;
    StateEqns S(4, 2, 1, 1, 0, storage, Realisation::kFactors);
    auto block = factorBlock(factors);
    // The block fills states 1 to 3 of 4 and is the second of 2 blocks. State 0 and block 0 must
    // stay zero, which exposes an offset left out.
    block->index = 1;
    block->n_index = 1;
    ASSERT_TRUE(S.installBlock(*block, out));
    const bool dense = storage == Storage::kDense;
    const Eigen::MatrixXd A = dense ? S.A : fromPlaced(4, 4, S.placed.A);
    const Eigen::MatrixXd B = dense ? S.B : fromPlaced(4, 2, S.placed.B);
    const Eigen::MatrixXd C = dense ? S.C : fromPlaced(2, 4, S.placed.C);
    // With x1 = u/(s+1), the rows read x2' = 2*x3 and x3' = 2*x1 - 2*x2 - 2*x3. Eliminating x3
    // gives (s^2 + 2s + 4)*x2 = 4*x1, so x2 is the pair's output with unit gain at 0.
    EXPECT_EQ(A, withEntries(4, 4, {{1, 1, -1}, {2, 3, 2}, {3, 1, 2}, {3, 2, -2}, {3, 3, -2}}))
        << A;
    // Only the first section sees the block's input; the pair is fed through A(3, 1).
    EXPECT_EQ(B, withEntries(4, 2, {{1, 1, 1}})) << B;
    // Both sections have unit gain at 0, 1/(s+1) and 4/(s^2+2s+4): the
    // constant 2 is the output row's.
    EXPECT_EQ(C, withEntries(2, 4, {{1, 2, 2}})) << C;
    // The function is strictly proper, so it has no direct term. Under sparse storage an element
    // that was never placed reads as 0 through fromPlaced.
    EXPECT_EQ(dense ? S.D(1, 1) : fromPlaced(2, 2, S.placed.D)(1, 1), 0.0);
  }
}

TEST(Polydiv, DividesWithRemainder) {
  // (s^3 + 2s^2 + 3s + 4) / (s + 1) = s^2 + s + 2, remainder 2.
  const double u[] = {4, 3, 2, 1};
  const double v[] = {1, 1};
  // Both arrays need as many elements as the dividend, 4, though the quotient fills only three and
  // the remainder one.
  double q[4], r[4];
  polydiv(u, 4, v, 2, q, r);
  EXPECT_EQ(std::vector<double>(q, q + 3), (std::vector<double>{2, 1, 1}));
  EXPECT_EQ(r[0], 2.0);
  // A divisor of degree 1 leaves a constant remainder; the place above it must have cancelled to
  // zero.
  EXPECT_EQ(r[1], 0.0);
}

TEST(Polydiv, EqualDegreesGiveOneQuotientTerm) {
  // (3s + 4) / (2s + 2) = 1.5, remainder 1.
  const double u[] = {4, 3};
  const double v[] = {2, 2};
  // The 9s make sure the results are written by polydiv and not merely left over, r[1] included.
  double q[2] = {9, 9}, r[2] = {9, 9};
  polydiv(u, 2, v, 2, q, r);
  EXPECT_EQ(q[0], 1.5);
  EXPECT_EQ(r[0], 1.0);
  EXPECT_EQ(r[1], 0.0);
}

TEST(Polydiv, QuadraticDivisor) {
  // (s^4 - 1) / (s^2 + 1) = s^2 - 1, remainder 0; (s^3 + 1) / (s^2 + 1) = s, remainder 1 - s.
  const double u1[] = {-1, 0, 0, 0, 1};
  const double u2[] = {1, 0, 0, 1};
  const double v[] = {1, 0, 1};
  double q[5], r[5];
  polydiv(u1, 5, v, 3, q, r);
  EXPECT_EQ(std::vector<double>(q, q + 3), (std::vector<double>{-1, 0, 1}));
  EXPECT_EQ(std::vector<double>(r, r + 2), (std::vector<double>{0, 0}));
  // q and r still hold the first division's results, so this call also shows that old contents do
  // not leak into the new ones.
  polydiv(u2, 4, v, 3, q, r);
  EXPECT_EQ(std::vector<double>(q, q + 2), (std::vector<double>{0, 1}));
  EXPECT_EQ(std::vector<double>(r, r + 2), (std::vector<double>{1, -1}));
}

TEST(Coutpoly, PrintsHighestPowerFirst) {
  std::ostringstream out;
  const double poly[] = {6, 5, 1};
  coutpoly(poly, 3, out);
  // The input is ascending, 6 + 5s + s^2, and comes out reversed. Two blanks follow each
  // coefficient, the last one too.
  EXPECT_EQ(out.str(), "\n1  5  6  \n");
}

TEST(PrintMatrix, ZeroMatrixLayout) {
  std::ostringstream out;
  printMatrix(out, Eigen::MatrixXd::Zero(2, 3));
  EXPECT_EQ(out.str(), "2x3 [\n0 0 0\n0 0 0\n]");
}

TEST(PrintMatrix, RowsInColumnOrderWithSixDigits) {
  Eigen::MatrixXd m(2, 2);
  // Eigen's comma initialiser fills row by row although the matrix is stored by columns, so the
  // first printed row is 1.5 -2. The stream's default precision of 6 turns 1234567 into
  // 1.23457e+06.
  m << 1.5, -2, 1e-7, 1234567;
  std::ostringstream out;
  printMatrix(out, m);
  EXPECT_EQ(out.str(), "2x2 [\n1.5 -2\n1e-07 1.23457e+06\n]");
}

TEST(PrintMatrix, ElementsTakeTheStreamWidthButCountsDoNot) {
  Eigen::MatrixXd m(1, 2);
  m << 1, 22;
  std::ostringstream out;
  // A stream's width applies to the next formatted item only and then falls back to 0. printMatrix
  // therefore has to take it off before writing the counts and set it again for each element: 1
  // and 22 become "   1" and "  22", with one blank between.
  out << std::setw(4);
  printMatrix(out, m);
  EXPECT_EQ(out.str(), "1x2 [\n   1   22\n]");
}

TEST(PrintMatrix, EmptyMatrices) {
  std::ostringstream noRows, noColumns;
  printMatrix(noRows, Eigen::MatrixXd(0, 3));
  printMatrix(noColumns, Eigen::MatrixXd(2, 0));
  EXPECT_EQ(noRows.str(), "0x3 [\n]");
  // Each of the two rows still ends its line though it has no elements, so two newlines follow the
  // header's own; with no rows, as above, the bracket comes at once.
  EXPECT_EQ(noColumns.str(), "2x0 [\n\n\n]");
}

TEST(StateEqnsShow, PrintsEightMatricesWaitingForAKeyHalfway) {
  std::ostringstream out;
  StateEqns S(1, 1, 1, 1, 0);
  // Marking the first and the last matrix printed, A and H, ties the values to their labels; the
  // others are all zero.
  S.A(0, 0) = -1;
  S.H(0, 0) = 4;
  std::istringstream keys(" \n x");
  // show reads its key from std::cin, so the test lends it this string. The old buffer must go
  // back before `keys` is destroyed, or std::cin would be left with a dangling pointer.
  std::streambuf* saved = std::cin.rdbuf(keys.rdbuf());
  S.show(out);
  const std::string printed = out.str();
  std::cin.rdbuf(saved);
  // The prompt goes to `out`, not to std::cout, and follows D's closing bracket directly because
  // printMatrix ends without a newline.
  EXPECT_EQ(printed,
            "\nA:\n1x1 [\n-1\n]\nB:\n1x1 [\n0\n]\nC:\n1x1 [\n0\n]\nD:\n1x1 [\n0\n]"
            "Hit a key> "
            "\nE:\n1x1 [\n0\n]\nF:\n1x1 [\n0\n]\nG:\n1x1 [\n0\n]\nH:\n1x1 [\n4\n]");
  // The blanks were skipped and the key consumed.
  EXPECT_EQ(keys.get(), std::char_traits<char>::eof());
}

TEST(StateEqnsShowResults, PrintsTheClosedSystem) {
  std::ostringstream out;
  // With no FUNCTION blocks and the four results assigned by hand, the printout is tested apart
  // from calculate2. Two inputs and one output give Bp and Hp a shape different from that of Ap
  // and Gp.
  StateEqns S(1, 0, 2, 1, 0);
  S.Ap = Eigen::MatrixXd::Constant(1, 1, -2);
  S.Bp = Eigen::MatrixXd::Zero(1, 2);
  S.Gp = Eigen::MatrixXd::Ones(1, 1);
  S.Hp = Eigen::MatrixXd::Zero(1, 2);
  S.showResults(out);
  EXPECT_EQ(out.str(),
            "\nAp:\n1x1 [\n-2\n]\nBp:\n1x2 [\n0 0\n]\nGp:\n1x1 [\n1\n]\nHp:\n1x2 [\n0 0\n]");
}

}  // namespace
