#include "transfer/polynomial.h"

#include <gtest/gtest.h>

namespace {

struct ProductCase {
  const char* what;
  Polynomial a;
  Polynomial b;
  Polynomial product;
};

class PolyMultTest : public testing::TestWithParam<ProductCase> {};

TEST_P(PolyMultTest, MultipliesInAscendingPowers) {
  const ProductCase& c = GetParam();
  EXPECT_EQ(polyMult(c.a, c.b), c.product);
  EXPECT_EQ(polyMult(c.b, c.a), c.product);
}

INSTANTIATE_TEST_SUITE_P(
    Products, PolyMultTest,
    testing::Values(ProductCase{"one_times_one", {1.0}, {1.0}, {1.0}},
                    ProductCase{"scaling", {2.0, -1.0, 3.0}, {-2.0}, {-4.0, 2.0, -6.0}},
                    // (1 + s)(2 + s) = 2 + 3s + s^2
                    ProductCase{"two_linear", {1.0, 1.0}, {2.0, 1.0}, {2.0, 3.0, 1.0}},
                    // s * (3 + 2s) = 3s + 2s^2: the constant term of s is 0
                    ProductCase{"integrator", {0.0, 1.0}, {3.0, 2.0}, {0.0, 3.0, 2.0}},
                    // (1 + 2s + 3s^2)(4 + 5s) = 4 + 13s + 22s^2 + 15s^3
                    ProductCase{
                        "quadratic_linear", {1.0, 2.0, 3.0}, {4.0, 5.0}, {4.0, 13.0, 22.0, 15.0}},
                    // A zero top coefficient still counts in the degree.
                    ProductCase{"zero_top", {1.0, 0.0}, {1.0, 1.0}, {1.0, 1.0, 0.0}}),
    [](const testing::TestParamInfo<ProductCase>& info) { return info.param.what; });

}  // namespace
