#include "analysis/invariant_zeros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;
using C = std::complex<double>;

constexpr double kRootTol = 1e-9;

// The zeros in a fixed order, to compare with a list of them.
std::vector<C> sorted(std::vector<C> roots) {
  std::sort(roots.begin(), roots.end(), [](C x, C y) {
    return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag();
  });
  return roots;
}

struct ZeroCase {
  const char* name;
  StateSpace system;
  std::vector<C> zeros;  // sorted
  int rank;
};

std::vector<ZeroCase> cases() {
  // 2 (s + 3) / (s^2 + 2s + 5) in companion form: the zero of the numerator.
  StateSpace lightly{fromRows(2, 2, {0, 1, -5, -2}), fromRows(2, 1, {0, 1}), fromRows(1, 2, {6, 2}),
                     fromRows(1, 1, {0})};
  // [[1/(s+1), 2/(s+3)], [1/(s+1), 1/(s+1)]]: its determinant is
  // (1 - s) / ((s+1)^2 (s+3)), a zero at 1 that no channel has.
  StateSpace square{fromRows(3, 3, {-1, 0, 0, 0, -3, 0, 0, 0, -1}),
                    fromRows(3, 2, {1, 0, 0, 1, 0, 1}), fromRows(2, 3, {1, 2, 0, 1, 0, 1}),
                    fromRows(2, 2, {0, 0, 0, 0})};
  // The same with a state at -5 that input 1 steers and no output sees: its
  // eigenvalue is a zero too.
  StateSpace hidden{fromRows(4, 4, {-1, 0, 0, 0, 0, -3, 0, 0, 0, 0, -1, 0, 0, 0, 0, -5}),
                    fromRows(4, 2, {1, 0, 0, 1, 0, 1, 1, 0}),
                    fromRows(2, 4, {1, 2, 0, 0, 1, 0, 1, 0}), fromRows(2, 2, {0, 0, 0, 0})};
  // (s - 1)/(s + 1) = 1 - 2/(s + 1): biproper, a zero in the right half-plane.
  StateSpace biproper{fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {-2}),
                      fromRows(1, 1, {1})};
  // 1/(s^2 + 1): no finite zero.
  StateSpace none{fromRows(2, 2, {0, 1, -1, 0}), fromRows(2, 1, {0, 1}), fromRows(1, 2, {1, 0}),
                  fromRows(1, 1, {0})};
  // A gain alone: no states, no zeros; a zero gain has normal rank 0.
  StateSpace gain{Eigen::MatrixXd(0, 0), Eigen::MatrixXd(0, 1), Eigen::MatrixXd(1, 0),
                  fromRows(1, 1, {3})};
  StateSpace nothing{fromRows(1, 1, {-1}), fromRows(1, 1, {1}), fromRows(1, 1, {0}),
                     fromRows(1, 1, {0})};
  return {{"lightly damped with a zero", lightly, {C(-3, 0)}, 1},
          {"two by two", square, {C(1, 0)}, 2},
          {"two by two, a mode nobody sees", hidden, {C(-5, 0), C(1, 0)}, 2},
          {"biproper", biproper, {C(1, 0)}, 1},
          {"no zero", none, {}, 1},
          {"a gain", gain, {}, 1},
          {"zero transfer", nothing, {}, 0}};
}

TEST(InvariantZeros, AgreeWithTheFactorsOfEachSystem) {
  for (const ZeroCase& c : cases()) {
    SCOPED_TRACE(c.name);
    Result<InvariantZeros> found = invariantZeros(c.system);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->normalRank, c.rank);
    const std::vector<C> zeros = sorted(found->zeros);
    ASSERT_EQ(zeros.size(), c.zeros.size());
    for (size_t k = 0; k < zeros.size(); ++k) EXPECT_LT(std::abs(zeros[k] - c.zeros[k]), kRootTol);
  }
}

TEST(InvariantZeros, ComplexZerosComeInConjugatePairs) {
  // (s^2 + 2s + 10) / (s + 1)^3: zeros at -1 +- 3j.
  StateSpace s{fromRows(3, 3, {0, 1, 0, 0, 0, 1, -1, -3, -3}), fromRows(3, 1, {0, 0, 1}),
               fromRows(1, 3, {10, 2, 1}), fromRows(1, 1, {0})};
  Result<InvariantZeros> found = invariantZeros(s);
  ASSERT_TRUE(found.ok()) << found.error();
  const std::vector<C> zeros = sorted(found->zeros);
  ASSERT_EQ(zeros.size(), 2u);
  EXPECT_LT(std::abs(zeros[0] - C(-1, -3)), kRootTol);
  EXPECT_LT(std::abs(zeros[1] - C(-1, 3)), kRootTol);
}

}  // namespace
