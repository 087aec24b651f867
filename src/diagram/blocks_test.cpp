/*
 * Tests the operations over a whole diagram: appending and finding blocks, numbering them by kind,
 * adding up state variables and judging completeness. The tests work on the one global list
 * theBlocks, which the fixture empties before and after each of them. A test adds blocks through
 * the fixture, keeps the plain pointers it gets back, and uses them to set signs, connections and
 * factors before it queries the list.
 */
#include "diagram/blocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "transfer/factor.h"
#include "transfer/factors.h"

namespace {

class BlocksTest : public testing::Test {
 protected:
  void SetUp() override { theBlocks.clear(); }
  void TearDown() override { theBlocks.clear(); }

  // The list owns the block; the pointer returned stays valid until the block is removed or the
  // list cleared. Growth of the list moves only the unique_ptrs, not the blocks.
  template <typename Kind>
  Kind* add(const std::string& name) {
    auto theBlock = std::make_unique<Kind>(name);
    // Must be taken before the move, which leaves theBlock null.
    Kind* raw = theBlock.get();
    theBlocks.append(std::move(theBlock));
    return raw;
  }

  // Adds the factors in the order given and drops whatever add prints.
  static std::unique_ptr<Factors> factorsOf(const std::vector<Factor>& factors) {
    auto theFactors = std::make_unique<Factors>();
    std::ostringstream out;
    for (const Factor& f : factors) theFactors->add(f, out);
    return theFactors;
  }

  // isComplete's result and what it printed.
  static std::pair<bool, std::string> completeness() {
    std::ostringstream out;
    // More than a query: it also renumbers the input and output blocks.
    bool result = theBlocks.isComplete(out);
    return {result, out.str()};
  }
};

TEST_F(BlocksTest, AppendKeepsFileOrderAndFindMatchesExactNames) {
  InputBlock* u = add<InputBlock>("u");
  OutputBlock* bigU = add<OutputBlock>("U");
  // Stops the test here if the count is wrong, before the iterators below are dereferenced.
  ASSERT_EQ(theBlocks.entries(), 2u);
  EXPECT_EQ(theBlocks.begin()->get(), u);
  EXPECT_EQ(std::next(theBlocks.begin())->get(), bigU);
  EXPECT_EQ(theBlocks.find("u"), u);
  EXPECT_EQ(theBlocks.find("U"), bigU);
  // "uu" begins with a name in the list, so a match on the first letters would show.
  EXPECT_EQ(theBlocks.find("uu"), nullptr);
  EXPECT_TRUE(theBlocks.contains("U"));
  EXPECT_FALSE(theBlocks.contains("x"));
}

TEST_F(BlocksTest, ClearEmptiesTheList) {
  add<InputBlock>("u");
  FunctionBlock* g = add<FunctionBlock>("g");
  g->p = factorsOf({Factor(kPole, {-1.0, 0.0})});
  // Destroys the blocks and the factors g owned; g must not be used from here on.
  theBlocks.clear();
  EXPECT_EQ(theBlocks.entries(), 0u);
  // Lookup goes through a separate name map; if clear left that filled, find would return a
  // destroyed block.
  EXPECT_EQ(theBlocks.find("u"), nullptr);
  EXPECT_EQ(theBlocks.S, nullptr);
}

TEST_F(BlocksTest, NumberOfBlocksCountsAndNumbersOneKind) {
  add<InputBlock>("r");
  FunctionBlock* f0 = add<FunctionBlock>("f0");
  FunctionBlock* f1 = add<FunctionBlock>("f1");
  SummerBlock* s = add<SummerBlock>("s");
  add<OutputBlock>("c");
  // A marker that numbering from 0 could not give the only summer, so any renumbering shows.
  s->index = 7;

  EXPECT_EQ(theBlocks.numberOfBlocks(kFunctionKind), 2);
  // Numbers run within one kind: f0 gets 0 although the input block r stands before it.
  EXPECT_EQ(f0->index, 0);
  EXPECT_EQ(f1->index, 1);
  EXPECT_EQ(s->index, 7) << "a block of another kind was renumbered";

  EXPECT_EQ(theBlocks.numberOfBlocks(kSummerKind), 1);
  EXPECT_EQ(s->index, 0);

  f0->index = 5;
  // No block has kind 9, so the count is 0 and no index is written.
  EXPECT_EQ(theBlocks.numberOfBlocks(9), 0);
  EXPECT_EQ(f0->index, 5);
}

// Only denominator factors count: quad gives 2 for its quadratic and nothing for its zero, first
// gives 1, and gain gives 0 although its numerator has degree 1, so 2 + 1 + 0 = 3. The input,
// summer and output blocks are skipped.
TEST_F(BlocksTest, StateVariablesAreTheFunctionBlocksDenominatorDegrees) {
  add<InputBlock>("r");
  FunctionBlock* quad = add<FunctionBlock>("quad");
  quad->p = factorsOf({Factor(kZero, {-1.0, 0.0}), Factor(kDenQuad, {0.5, 2.0})});
  add<SummerBlock>("s");
  FunctionBlock* first = add<FunctionBlock>("first");
  first->p = factorsOf({Factor(kConstant, {3.0}), Factor(kDenTau, {0.1})});
  FunctionBlock* gain = add<FunctionBlock>("gain");
  gain->p = factorsOf({Factor(kConstant, {5.0}), Factor(kNumTau, {2.0})});
  add<OutputBlock>("c");
  std::ostringstream out;
  EXPECT_EQ(theBlocks.numberOfStateVariables(out), 3);
  EXPECT_EQ(out.str(), "");
}

TEST_F(BlocksTest, EmptyListLacksInputAndOutput) {
  auto [result, output] = completeness();
  EXPECT_FALSE(result);
  EXPECT_EQ(output,
            "//ERROR: System has no Input blocks\n"
            "//ERROR: System has no Output blocks\n");
}

TEST_F(BlocksTest, EveryIncompleteBlockReportsInListOrder) {
  add<InputBlock>("u");
  FunctionBlock* g = add<FunctionBlock>("g");
  // The sign puts input 1 in use without connecting it; with sign 0 its line would be absent.
  add<SummerBlock>("s")->sign1 = 1;
  g->p = factorsOf({Factor(kPole, {-1.0, 0.0})});
  auto [result, output] = completeness();
  EXPECT_FALSE(result);
  // The lines about the whole system follow those of the blocks. An unconnected input block still
  // counts as one, so only the output blocks are reported missing.
  EXPECT_EQ(output,
            "//ERROR: Output of InputBlock [u] not connected\n"
            "//ERROR: Output of FunctionBlock [g] not connected\n"
            "//ERROR: Input of FunctionBlock [g] not connected\n"
            "//ERROR: Output of SummerBlock [s] not connected\n"
            "//ERROR: Input 1 of SummerBlock [s] not connected\n"
            "//ERROR: System has no Output blocks\n");
}

TEST_F(BlocksTest, CompleteDiagramPrintsNothingAndNumbersInputsAndOutputs) {
  InputBlock* u = add<InputBlock>("u");
  InputBlock* w = add<InputBlock>("w");
  OutputBlock* y = add<OutputBlock>("y");
  OutputBlock* z = add<OutputBlock>("z");
  u->toBlock = y;
  y->i1 = u;
  w->toBlock = z;
  z->i1 = w;
  auto [result, output] = completeness();
  EXPECT_TRUE(result);
  EXPECT_EQ(output, "");
  // isComplete numbers inputs and outputs separately, so w and z, each the second of its kind,
  // both get 1.
  EXPECT_EQ(w->index, 1);
  EXPECT_EQ(z->index, 1);
}

TEST_F(BlocksTest, OnlyOutputBlocksMissing) {
  InputBlock* u = add<InputBlock>("u");
  SummerBlock* s = add<SummerBlock>("s");
  u->toBlock = s;
  s->sign1 = -1;
  s->i1 = u;
  // The summer feeding itself gives its output somewhere to go without adding an output block, so
  // only the system's own message is left.
  s->toBlock = s;
  auto [result, output] = completeness();
  EXPECT_FALSE(result);
  EXPECT_EQ(output, "//ERROR: System has no Output blocks\n");
}

}  // namespace
