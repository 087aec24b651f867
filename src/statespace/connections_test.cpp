#include "statespace/connections.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "diagram/blocks.h"
#include "testing/built_diagram.h"

namespace {

using Element = std::tuple<int, int, double>;

std::vector<Element> elements(const std::vector<Connection>& connections) {
  std::vector<Element> result;
  for (const Connection& c : connections) result.emplace_back(c.row, c.column, c.value);
  return result;
}

TEST(ConnectionsOf, EveryInputInListOrder) {
  // Rows: P, Q, Y, S, T; columns: P, Q, R, S, T.
  zorvante_testing::DiagramBuilder d;
  d.input("R");
  d.summer("S", {{1, "R"}, {-1, "Q"}, {-1, "T"}});
  d.function("P", "S", {Factor(kConstant, {2.0})});
  d.summer("T", {{1, "P"}, {1, "P"}});
  d.function("Q", "T", {Factor(kPole, {-1.0, 0.0})});
  d.output("Y", "R");
  ASSERT_TRUE(d.build(theBlocks));
  const SignalCounts counts{
      theBlocks.numberOfBlocks(kFunctionKind), theBlocks.numberOfBlocks(kInputKind),
      theBlocks.numberOfBlocks(kOutputKind), theBlocks.numberOfBlocks(kSummerKind)};
  EXPECT_EQ(counts.rows(), 5);
  EXPECT_EQ(counts.columns(), 5);
  const std::vector<Element> expected{
      {3, 2, 1.0}, {3, 1, -1.0}, {3, 4, -1.0},  // S = R - Q - T
      {0, 3, 1.0},                              // P from S
      {4, 0, 1.0}, {4, 0, 1.0},                 // T = P + P: twice
      {1, 4, 1.0},                              // Q from T
      {2, 2, 1.0},                              // Y from R
  };
  EXPECT_EQ(elements(connectionsOf(theBlocks, counts)), expected);
  theBlocks.clear();
}

}  // namespace
