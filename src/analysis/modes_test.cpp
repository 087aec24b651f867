#include "analysis/modes.h"

#include <gtest/gtest.h>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

const Mode* modeAt(const Modes& modes, double value) {
  for (const Mode& m : modes.modes) {
    if (std::abs(m.value - std::complex<double>(value)) < 1e-9) return &m;
  }
  return nullptr;
}

// C = (s + 1)/(s + 2) and G = 1/(s + 1) in series, states C's then G's.
// C first: its zero keeps G's pole from being steered; G first: C's zero
// keeps G's pole from being seen.
TEST(Modes, FindsTheModeACancellationHides) {
  struct Case {
    const char* what;
    StateSpace system;
    Reach steered, seen;
  };
  const Case cases[] = {
      // x1' = -2 x1 + r, u = -x1 + r; x2' = -x2 + u; y = x2.
      {"C then G",
       {fromRows(2, 2, {-2, 0, -1, -1}), fromRows(2, 1, {1, 1}), fromRows(1, 2, {0, 1}),
        fromRows(1, 1, {0})},
       Reach::kNo,
       Reach::kYes},
      // x2' = -x2 + r; x1' = -2 x1 + x2, y = -x1 + x2.
      {"G then C",
       {fromRows(2, 2, {-2, 1, 0, -1}), fromRows(2, 1, {0, 1}), fromRows(1, 2, {-1, 1}),
        fromRows(1, 1, {0})},
       Reach::kYes,
       Reach::kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Modes> modes = systemModes(c.system);
    ASSERT_TRUE(modes.ok()) << modes.error();
    EXPECT_EQ(modes->minimalOrder, 1);
    ASSERT_EQ(modes->modes.size(), 2u);
    const Mode* hidden = modeAt(*modes, -1);
    const Mode* kept = modeAt(*modes, -2);
    ASSERT_TRUE(hidden && kept);
    EXPECT_EQ(hidden->fromInput[0], c.steered);
    EXPECT_EQ(hidden->atOutput[0], c.seen);
    EXPECT_EQ(hidden->dropped, 1);
    EXPECT_EQ(kept->dropped, 0);
    EXPECT_EQ(kept->fromInput[0], Reach::kYes);
    EXPECT_EQ(kept->atOutput[0], Reach::kYes);
    // G's state, the second, carries the pole.
    EXPECT_EQ(hidden->participation[1], 1.0);
  }
}

TEST(Modes, CountsMultiplicityAndTheCopiesDropped) {
  // Two equal integrators in parallel: one copy of 0 is enough.
  const StateSpace system{fromRows(2, 2, {0, 0, 0, 0}), fromRows(2, 1, {1, 1}),
                          fromRows(1, 2, {1, 1}), fromRows(1, 1, {0})};
  Result<Modes> modes = systemModes(system);
  ASSERT_TRUE(modes.ok()) << modes.error();
  ASSERT_EQ(modes->modes.size(), 1u);
  EXPECT_EQ(modes->modes[0].multiplicity, 2);
  EXPECT_EQ(modes->modes[0].dropped, 1);
  EXPECT_EQ(modes->minimalOrder, 1);
}

TEST(Modes, CallsATinyCouplingUncertainAndAnInputPerInput) {
  // Input 1 reaches mode -2 by 1e-10 only; input 2 reaches it and not -1.
  const StateSpace system{fromRows(2, 2, {-1, 0, 0, -2}), fromRows(2, 2, {1, 0, 1e-10, 1}),
                          fromRows(1, 2, {1, 1}), fromRows(1, 2, {0, 0})};
  Result<Modes> modes = systemModes(system);
  ASSERT_TRUE(modes.ok()) << modes.error();
  const Mode* slow = modeAt(*modes, -1);
  const Mode* fast = modeAt(*modes, -2);
  ASSERT_TRUE(slow && fast);
  EXPECT_EQ(fast->fromInput[0], Reach::kUncertain);
  EXPECT_EQ(fast->fromInput[1], Reach::kYes);
  EXPECT_EQ(slow->fromInput[0], Reach::kYes);
  EXPECT_EQ(slow->fromInput[1], Reach::kNo);
  EXPECT_EQ(modes->minimalOrder, 2);
  EXPECT_EQ(slow->dropped + fast->dropped, 0);
}

}  // namespace
