#include "analysis/matrix_exponential.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

TEST(Exponential, MatchesClosedForms) {
  struct Case {
    const char* name;
    Eigen::MatrixXd m;
    double delta;
    Eigen::MatrixXd exact;
  };
  const double c = std::cos(0.75), s = std::sin(0.75);
  const Case cases[] = {
      {"a scalar", fromRows(1, 1, {-2}), 0.5, fromRows(1, 1, {std::exp(-1.0)})},
      {"a diagonal", fromRows(2, 2, {-1, 0, 0, 3}), 2,
       fromRows(2, 2, {std::exp(-2.0), 0, 0, std::exp(6.0)})},
      // A rotation by 0.75 rad.
      {"a rotation", fromRows(2, 2, {0, -3, 3, 0}), 0.25, fromRows(2, 2, {c, -s, s, c})},
      // Nilpotent: the series ends, I + N + N^2/2.
      {"a Jordan block of 0", fromRows(3, 3, {0, 1, 0, 0, 0, 1, 0, 0, 0}), 2,
       fromRows(3, 3, {1, 2, 2, 0, 1, 2, 0, 0, 1})},
      // exp([[a, b], [0, 0]] h): the integral of exp(a s) b, (1 - e^-h) / 1.
      {"an augmented first order", fromRows(2, 2, {-1, 1, 0, 0}), 3,
       fromRows(2, 2, {std::exp(-3.0), 1 - std::exp(-3.0), 0, 1})},
      {"a zero step", fromRows(2, 2, {5, 7, -1, 2}), 0, fromRows(2, 2, {1, 0, 0, 1})},
  };
  for (const Case& k : cases) {
    Result<Eigen::MatrixXd> e = exponential(k.m, k.delta);
    ASSERT_TRUE(e.ok()) << k.name << ": " << e.error();
    EXPECT_LE((*e - k.exact).norm(), 1e-14 * k.exact.norm()) << k.name << "\n" << *e;
  }
}

// The series has nothing where the graph has no path; the Padé
// approximant's solve would leave rounding there.
TEST(Exponential, IsExactlyZeroWhereTheGraphHasNoPath) {
  // 1 -> 2 -> 3 and 4 alone, with entries of every size.
  Eigen::MatrixXd m = fromRows(4, 4,
                               {-1e4, 0, 0, 0,   //
                                3e3, -2, 0, 0,   //
                                0, 1e-3, -5, 0,  //
                                0, 0, 0, 7});
  Result<Eigen::MatrixXd> e = exponential(m, 0.3);
  ASSERT_TRUE(e.ok()) << e.error();
  const bool path[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(reached(m)(i, j), path[i][j]) << i << ", " << j;
      if (!path[i][j]) {
        EXPECT_EQ((*e)(i, j), 0.0) << i << ", " << j;
      }
    }
  }
  EXPECT_GT((*e)(2, 0), 0.0);
}

TEST(Exponential, FailsWhenTheResultOrTheArgumentIsBeyondADouble) {
  const struct {
    Eigen::MatrixXd m;
    double delta;
  } cases[] = {
      {fromRows(1, 1, {1000}), 1},                     // e^1000
      {fromRows(2, 2, {1000, 1, 0, -1}), 1},           // e^1000 in a larger one
      {fromRows(2, 2, {0, 1e300, -1e300, 0}), 1e300},  // m * delta overflows
  };
  for (const auto& k : cases) {
    Result<Eigen::MatrixXd> e = exponential(k.m, k.delta);
    EXPECT_FALSE(e.ok()) << k.m << "\n" << (e.ok() ? *e : Eigen::MatrixXd());
  }
}

TEST(Exponential, OfNothingIsNothing) {
  Result<Eigen::MatrixXd> e = exponential(Eigen::MatrixXd(0, 0), 1);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e->size(), 0);
}

}  // namespace
