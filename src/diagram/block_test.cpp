/*
 * Checks single diagram blocks apart from any diagram: the state each kind starts in, the faults
 * it reports while connections are missing, and the text it prints. The tests wire blocks on the
 * stack by hand through their input pointers, signs and toBlock, then compare what the block
 * writes to a string stream. Messages are compared whole, so wording, order and line ends all
 * count. The block list of a running program is not touched, so no test depends on another.
 */
#include "diagram/block.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/factor.h"
#include "transfer/factors.h"

namespace {

// What a call printed, with the result it gave.
struct Printed {
  bool result;
  std::string output;
};

// Uses a fresh stream for each call, so the output holds this call's messages alone. Asking for
// result and output in two calls runs the check twice.
Printed completeness(const Block& blk) {
  std::ostringstream out;
  bool result = blk.isComplete(out);
  return {result, out.str()};
}

std::string shown(const Block& blk) {
  std::ostringstream out;
  blk.show(out);
  return out.str();
}

// The caller owns the list returned. Whatever add prints goes to a local stream and is dropped.
std::unique_ptr<Factors> onePole(double a) {
  auto theFactors = std::make_unique<Factors>();
  std::ostringstream out;
  theFactors->add(Factor(kPole, {a, 0.0}), out);
  return theFactors;
}

TEST(BlockTest, EachKindStartsWithItsCodeAndNoConnections) {
  struct Case {
    // A factory rather than a block, because the lambdas return different classes; each result
    // converts to a unique_ptr<Block>, and one loop can test all four.
    std::function<std::unique_ptr<Block>()> make;
    // Written as plain numbers in the table, so that renumbering the kind constants fails here.
    int kind;
  };
  const std::vector<Case> cases = {
      {[] { return std::make_unique<FunctionBlock>("b"); }, 0},
      {[] { return std::make_unique<SummerBlock>("b"); }, 1},
      {[] { return std::make_unique<InputBlock>("b"); }, 2},
      {[] { return std::make_unique<OutputBlock>("b"); }, 3},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Block> blk = c.make();
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(blk->kind, c.kind);
    EXPECT_EQ(blk->getName(), "b");
    EXPECT_EQ(blk->i1, nullptr);
    EXPECT_EQ(blk->i2, nullptr);
    EXPECT_EQ(blk->i3, nullptr);
    EXPECT_EQ(blk->toBlock, nullptr);
    EXPECT_EQ(blk->sign1, 0);
    EXPECT_EQ(blk->sign2, 0);
    EXPECT_EQ(blk->sign3, 0);
    EXPECT_EQ(blk->p, nullptr);
  }
}

TEST(BlockTest, SignCharIsBlankForAnythingButPlusOrMinusOne) {
  EXPECT_EQ(Block::signChar(1), '+');
  EXPECT_EQ(Block::signChar(-1), '-');
  // 2 and -2 show that having a sign is not enough: the value must be exactly 1 or -1.
  for (int other : {0, 2, -2}) EXPECT_EQ(Block::signChar(other), ' ') << other;
}

TEST(BlockTest, InputFromSelectsTheInputOrComplains) {
  SummerBlock s("s");
  InputBlock a("a"), b("b"), c("c");
  s.i1 = &a;
  s.i2 = &b;
  s.i3 = &c;
  std::ostringstream out;
  EXPECT_EQ(s.inputFrom(1, out), &a);
  EXPECT_EQ(s.inputFrom(2, out), &b);
  EXPECT_EQ(s.inputFrom(3, out), &c);
  EXPECT_EQ(out.str(), "");
  // Inputs count from 1, so 0 and 4 lie just outside the three this summer has. Input 4 becomes
  // valid once moreInputs holds an entry.
  for (short bad : {0, 4}) {
    // Empties the stream, or the second round would find the message twice.
    out.str("");
    EXPECT_EQ(s.inputFrom(bad, out), nullptr);
    EXPECT_EQ(out.str(), "error in Block::inputFrom\n") << bad;
  }
}

TEST(BlockTest, EqualityComparesNamesOnlyCaseCounting) {
  InputBlock u("u");
  OutputBlock sameName("u");
  // The two blocks now differ in kind and in connections, and must still compare equal by name.
  sameName.i1 = &u;
  EXPECT_TRUE(u == sameName);
  EXPECT_TRUE(u == Block("u"));
  EXPECT_FALSE(u == InputBlock("U"));
}

TEST(BlockTest, BareBlockIsNeverCompleteAndPrintsNothing) {
  Block key("k");
  // The result is false although nothing is printed, so silence alone does not mean a block is
  // complete.
  EXPECT_EQ(completeness(key).result, false);
  EXPECT_EQ(completeness(key).output, "");
  EXPECT_EQ(shown(key), "");
}

TEST(BlockTest, InputAndOutputBlocksNeedTheirOneConnection) {
  InputBlock u("u");
  OutputBlock y("y");
  Printed in = completeness(u);
  EXPECT_FALSE(in.result);
  EXPECT_EQ(in.output, "//ERROR: Output of InputBlock [u] not connected\n");
  Printed out = completeness(y);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.output, "//ERROR: Input of OutputBlock [y] not connected\n");

  // Each end of the connection is a separate pointer: the input block looks at its toBlock, the
  // output block at its i1.
  u.toBlock = &y;
  y.i1 = &u;
  EXPECT_EQ(completeness(u).result, true);
  EXPECT_EQ(completeness(u).output, "");
  EXPECT_EQ(completeness(y).result, true);
  EXPECT_EQ(completeness(y).output, "");
}

TEST(BlockTest, FunctionBlockReportsEveryFaultInOrder) {
  FunctionBlock g("g");
  // The check goes on after a fault: functions first, then output, then input.
  const std::string all =
      "//ERROR: Functions not defined for [g]\n"
      "//ERROR: Output of FunctionBlock [g] not connected\n"
      "//ERROR: Input of FunctionBlock [g] not connected\n";
  Printed none = completeness(g);
  EXPECT_FALSE(none.result);
  EXPECT_EQ(none.output, all);

  // An empty factor list counts as no transfer function.
  g.p = std::make_unique<Factors>();
  EXPECT_EQ(completeness(g).output, all);

  InputBlock u("u");
  OutputBlock y("y");
  // With the input set, only the last of the three lines drops out.
  g.i1 = &u;
  Printed noOutput = completeness(g);
  EXPECT_FALSE(noOutput.result);
  EXPECT_EQ(noOutput.output,
            "//ERROR: Functions not defined for [g]\n"
            "//ERROR: Output of FunctionBlock [g] not connected\n");

  g.toBlock = &y;
  // The assignment also destroys the empty list that g owned before.
  g.p = onePole(-1.0);
  Printed complete = completeness(g);
  EXPECT_TRUE(complete.result);
  EXPECT_EQ(complete.output, "");
}

// An input is in use when its sign is not 0. With signs 1, -1, 0 and only i1 set, input 2 is
// reported and input 3 is passed over. With all signs 0 the summer is incomplete yet prints
// nothing about its inputs, which is why result and output are both in the table.
TEST(BlockTest, SummerChecksOnlyTheInputsInUse) {
  InputBlock a("a"), b("b");
  OutputBlock y("y");
  struct Case {
    const char* what;
    int sign1, sign2, sign3;
    // Not owned; these point at the blocks declared above, which outlive the table.
    Block *i1, *i2, *i3, *toBlock;
    bool result;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"two inputs connected", 1, -1, 0, &a, &b, nullptr, &y, true, ""},
      {"input 2 missing, input 3 not in use", 1, -1, 0, &a, nullptr, nullptr, &y, false,
       "//ERROR: Input 2 of SummerBlock [s] not connected\n"},
      {"unused input 3 not looked at", 1, 0, 0, &a, nullptr, nullptr, &y, true, ""},
      {"no input in use", 0, 0, 0, nullptr, nullptr, nullptr, &y, false, ""},
      {"no input in use, output open", 0, 0, 0, &a, nullptr, nullptr, nullptr, false,
       "//ERROR: Output of SummerBlock [s] not connected\n"},
      {"everything missing, in order", -1, 1, 1, nullptr, nullptr, nullptr, nullptr, false,
       "//ERROR: Output of SummerBlock [s] not connected\n"
       "//ERROR: Input 1 of SummerBlock [s] not connected\n"
       "//ERROR: Input 2 of SummerBlock [s] not connected\n"
       "//ERROR: Input 3 of SummerBlock [s] not connected\n"},
      {"only input 3 in use and connected", 0, 0, -1, nullptr, nullptr, &b, &y, true, ""},
  };
  for (const Case& c : cases) {
    // A new summer for each row, so that no sign or pointer carries over from the row before.
    SummerBlock s("s");
    s.sign1 = c.sign1;
    s.sign2 = c.sign2;
    s.sign3 = c.sign3;
    s.i1 = c.i1;
    s.i2 = c.i2;
    s.i3 = c.i3;
    s.toBlock = c.toBlock;
    Printed got = completeness(s);
    EXPECT_EQ(got.result, c.result) << c.what;
    EXPECT_EQ(got.output, c.output) << c.what;
  }
}

TEST(BlockTest, ShowPrintsEachKindWithItsInputs) {
  InputBlock a("a");
  FunctionBlock b("b");
  EXPECT_EQ(shown(a), "InputBlock [a]\n");

  OutputBlock y("y");
  EXPECT_EQ(shown(y), "OutputBlock [y] from: [<not connected>]\n");
  y.i1 = &b;
  EXPECT_EQ(shown(y), "OutputBlock [y] from: [b]\n");

  SummerBlock r("r");
  r.sign1 = 1;
  r.i1 = &a;
  // sign2 stays 0, so input 2 gets no line and the third input follows the first directly.
  r.sign3 = -1;
  r.i3 = &b;
  EXPECT_EQ(shown(r),
            "SummerBlock [r]\n"
            "   + from: [a]\n"
            "   - from: [b]\n");
  // The sign is still -1, so the line stays and shows the placeholder instead of a name.
  r.i3 = nullptr;
  EXPECT_EQ(shown(r),
            "SummerBlock [r]\n"
            "   + from: [a]\n"
            "   - from: [<not connected>]\n");
}

TEST(BlockTest, ShowOfFunctionBlockAddsItsFactorList) {
  FunctionBlock g("g");
  EXPECT_EQ(shown(g), "FunctionBlock [g] input from: [<not connected>]\n");

  InputBlock u("u");
  g.i1 = &u;
  g.p = onePole(-2.0);
  // The expected factor lines come from Factors::show itself, so this test fixes where they
  // appear, not how they are written.
  std::ostringstream factors;
  g.p->show(factors);
  const std::string factorLines = factors.str();
  // With empty factor text the comparison below would pass even if the block left its factors out.
  ASSERT_FALSE(factorLines.empty());
  EXPECT_EQ(shown(g), "FunctionBlock [g] input from: [u]\n" + factorLines);
}

TEST(BlockTest, ShowBlockCallsTheKindsShow) {
  OutputBlock y("y");
  InputBlock u("u");
  y.i1 = &u;
  std::ostringstream out;
  // Block and stream are both passed by address; the text expected is the output block's own.
  showBlock(&y, &out);
  EXPECT_EQ(out.str(), "OutputBlock [y] from: [u]\n");
}

}  // namespace

namespace {

// A summer's inputs after the third, which only a diagram without limits has,
// are numbered on from 4 and checked like the first three.
TEST(BlockTest, SummerInputsAfterTheThird) {
  SummerBlock s("s");
  // y is an input block here, which does not matter: the summer's check is satisfied once toBlock
  // is set.
  InputBlock a("a"), b("b"), y("y");
  s.sign1 = 1;
  s.i1 = &a;
  // These entries become inputs 4, 5 and 6; the last has a sign but no source, so it is in use and
  // unconnected.
  s.moreInputs = {{-1, &b}, {1, &a}, {-1, nullptr}};
  s.toBlock = &y;
  std::ostringstream out;
  const std::vector<SummerInput> inputs = s.summerInputs();
  // Three fixed inputs plus three more. Input n sits at index n - 1, and the unused inputs 2 and 3
  // keep their places, so input 4 is inputs[3]. The assertion stops the test before an index could
  // run past the end.
  ASSERT_EQ(inputs.size(), 6u);
  EXPECT_EQ(inputs[0].from, &a);
  EXPECT_EQ(inputs[1].sign, 0) << "inputs 2 and 3 not in use";
  EXPECT_EQ(inputs[3].from, &b);
  EXPECT_EQ(inputs[3].sign, -1);
  EXPECT_EQ(s.inputFrom(4, out), &b);
  EXPECT_EQ(s.inputFrom(5, out), &a);
  EXPECT_EQ(out.str(), "");
  // One past the sixth and last input.
  EXPECT_EQ(s.inputFrom(7, out), nullptr);
  EXPECT_EQ(out.str(), "error in Block::inputFrom\n");

  out.str("");
  EXPECT_FALSE(s.isComplete(out));
  EXPECT_EQ(out.str(), "//ERROR: Input 6 of SummerBlock [s] not connected\n");
  // Changed in the summer itself, since `inputs` is a copy.
  s.moreInputs.back().from = &b;
  out.str("");
  EXPECT_TRUE(s.isComplete(out));
  // The stream is not emptied after isComplete, so the comparison also proves that a complete
  // summer printed nothing.
  s.show(out);
  EXPECT_EQ(out.str(),
            "SummerBlock [s]\n   + from: [a]\n   - from: [b]\n   + from: [a]\n   - from: [b]\n");
}

}  // namespace
