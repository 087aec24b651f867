#include "text/diagram_limits.h"

#include <gtest/gtest.h>

#include "text/diagram_input.h"

namespace {

TEST(DiagramLimits, OriginalAreThoseOfTheFirstMachine) {
  const DiagramLimits limits = DiagramLimits::original();
  EXPECT_EQ(limits.lineLength, 130u);
  EXPECT_EQ(limits.blocks, 8u);
  EXPECT_EQ(limits.summerInputs, 3u);
  EXPECT_EQ(limits.factors, 10u);
  EXPECT_EQ(limits.coefficients, 10u);
}

// Nothing a diagram of the largest size read can hold reaches a lifted limit,
// and a count one past it cannot wrap round to a small number.
TEST(DiagramLimits, NoneAreBeyondAnyDiagramRead) {
  const DiagramLimits limits = DiagramLimits::none();
  for (size_t limit : {limits.lineLength, limits.blocks, limits.summerInputs, limits.factors,
                       limits.coefficients}) {
    EXPECT_GT(limit, kMaxDiagramBytes);
    EXPECT_GT(limit - kMaxDiagramBytes, kMaxDiagramBytes);
  }
}

}  // namespace
