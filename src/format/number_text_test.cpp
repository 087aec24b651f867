/*
 * Checks numberText against exact strings for both digit counts, exponents, infinity and zero.
 */
#include "format/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NumberText, GeneralNotationWithTheDigitsAskedAndNoNegativeZero) {
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {0.0, kShortDigits, "0"},
      {-0.0, kShortDigits, "0"},
      {1.0 / 3.0, kShortDigits, "0.333333"},
      {1.0 / 3.0, kLongDigits, "0.333333333333333"},
      {-2.5e-7, kShortDigits, "-2.5e-07"},
      {123456789.0, kShortDigits, "1.23457e+08"},
      {std::numeric_limits<double>::infinity(), kShortDigits, "inf"},
  };
  // Comparing text is what makes the -0.0 row meaningful: as doubles, -0.0 and 0.0 compare equal,
  // so a stray sign shows only in the string.
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value, c.digits), c.text) << c.value;
}

}  // namespace
