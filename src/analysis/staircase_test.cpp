/*
 * Checks both functions on systems of two states, whose orders can be worked out by hand, and then
 * the limit on the tolerance. Each of these systems goes through the staircase and the minimal
 * order, so a mode that the input reaches but the output misses shows as a difference between the
 * two numbers.
 */
#include "analysis/staircase.h"

#include <gtest/gtest.h>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

TEST(Staircase, FindsTheControllablePartAndTheMinimalOrder) {
  struct Case {
    const char* what;
    StateSpace system;
    int controllable, minimal;
  };
  // In the last case a is 0, so a b adds no direction to b = (1, 1): the input moves both
  // integrators alike, and one state is enough for either order.
  const Case cases[] = {
      {"both modes steered and seen",
       {fromRows(2, 2, {-1, 0, 0, -2}), fromRows(2, 1, {1, 1}), fromRows(1, 2, {1, 1}),
        fromRows(1, 1, {0})},
       2,
       2},
      {"the second mode not steered",
       {fromRows(2, 2, {-1, 0, 0, -2}), fromRows(2, 1, {1, 0}), fromRows(1, 2, {1, 1}),
        fromRows(1, 1, {0})},
       1,
       1},
      {"the second mode not seen",
       {fromRows(2, 2, {-1, 0, 0, -2}), fromRows(2, 1, {1, 1}), fromRows(1, 2, {1, 0}),
        fromRows(1, 1, {0})},
       2,
       1},
      {"two equal integrators in parallel",
       {fromRows(2, 2, {0, 0, 0, 0}), fromRows(2, 1, {1, 1}), fromRows(1, 2, {1, 1}),
        fromRows(1, 1, {0})},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Staircase> s = controllabilityStaircase(c.system.a, c.system.b, 0.0);
    // Ends the test on a failure, before s-> would read a result that is not there.
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->controllable, c.controllable);
    // Z is orthogonal and Z' a Z the staircase's a.
    EXPECT_LT((s->z.transpose() * s->z - Eigen::MatrixXd::Identity(2, 2)).norm(), 1e-14);
    EXPECT_LT((s->z.transpose() * c.system.a * s->z - s->a).norm(), 1e-14);
    Result<int> order = minimalOrder(c.system);
    ASSERT_TRUE(order.ok()) << order.error();
    EXPECT_EQ(*order, c.minimal);
  }
}

TEST(Staircase, RefusesAToleranceSlicotWouldStopTheProgramOn) {
  const Eigen::MatrixXd a = fromRows(1, 1, {-1}), b = fromRows(1, 1, {1});
  EXPECT_FALSE(controllabilityStaircase(a, b, 1.0).ok());
  EXPECT_TRUE(controllabilityStaircase(a, b, 0.5).ok());
}

}  // namespace
