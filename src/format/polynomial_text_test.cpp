/*
 * Pins down the exact strings of the polynomial formatter, from single terms through factors to
 * grouped powers. Polynomials are written in ascending order, so {6, 5, 1} stands for s^2 + 5s +
 * 6. The later tests feed text straight to groupPowers and isAtom, without going through a
 * polynomial.
 */
#include "format/polynomial_text.h"

#include <gtest/gtest.h>

#include "format/number_text.h"

namespace {

TEST(PolynomialText, WritesTheTermsInEitherOrder) {
  struct Case {
    Polynomial ascending;
    bool lowestFirst;
    const char* text;
  };
  // The rows cover the sign handling: a leading minus has no space after it, while later ones
  // stand between spaces. A coefficient of -1 leaves just its sign, as in "-s + 0.5", and zero
  // coefficients leave no gap in the text.
  const Case cases[] = {
      {{1}, false, "1"},
      {{0, 0, 0}, false, "0"},
      {{-4}, false, "-4"},
      {{1, 1}, false, "s + 1"},
      {{6, 5, 1}, false, "s^2 + 5s + 6"},
      {{0.5, -1}, false, "-s + 0.5"},
      {{-1, 0, 1}, false, "s^2 - 1"},
      {{2, 0, 0, 3}, false, "3s^3 + 2"},
      {{-6, -1.5, 0.25}, false, "0.25s^2 - 1.5s - 6"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-7}, false, "1e-07s^10"},
      {{1, 0.5}, true, "1 + 0.5s"},
      {{1, -0.5, 0.01}, true, "1 - 0.5s + 0.01s^2"},
      {{0, 2}, true, "2s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(polynomialText(c.ascending, kShortDigits, c.lowestFirst), c.text) << c.text;
  }
}

TEST(PolynomialText, LeavesOutAFactorShownAsOne) {
  // Coefficients computed from a response miss 1 by a rounding error; whether
  // the factor is left out follows the digits shown.
  struct Case {
    Polynomial ascending;
    int digits;
    const char* text;
  };
  // The value 1.0000001 rounds to "1" at 6 digits and vanishes, but at 15 digits it shows as
  // "1.0000001" and stays. 1.00001 needs exactly 6 digits, so it stays even in the short format.
  // The last row is a constant, whose "1" must not be dropped.
  const Case cases[] = {
      {{1, 1 - 2.2e-16, 1}, kShortDigits, "s^2 + s + 1"},
      {{1, 1 + 4.4e-16, 1 - 1.1e-16}, kShortDigits, "s^2 + s + 1"},
      {{-1 + 2.2e-16, -1 - 2.2e-16}, kShortDigits, "-s - 1"},
      {{0, 0, 0.9999999}, kShortDigits, "s^2"},
      {{2, 1.0000001}, kShortDigits, "s + 2"},
      {{2, 1.0000001}, kLongDigits, "1.0000001s + 2"},
      {{2, 1.00001}, kShortDigits, "1.00001s + 2"},
      {{1 - 2.2e-16}, kShortDigits, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(polynomialText(c.ascending, c.digits), c.text) << c.text;
  }
}

TEST(PolynomialText, WritesAsManyDigitsAsAsked) {
  const Polynomial third{1.0 / 3.0, 2.0 / 3.0, 1};
  EXPECT_EQ(polynomialText(third, kShortDigits), "s^2 + 0.666667s + 0.333333");
  EXPECT_EQ(polynomialText(third, kLongDigits), "s^2 + 0.666666666666667s + 0.333333333333333");
  // Two digits shorten 0.666... to 0.67 and 0.333... to 0.33, and the digit count passes through
  // factorText unchanged.
  EXPECT_EQ(factorText(third, 2), "(s^2 + 0.67s + 0.33)");
}

// A minus sign or a power alone does not call for parentheses; two terms do.
TEST(FactorText, ParenthesesOnlyAroundSums) {
  EXPECT_EQ(factorText({1, 1}, kShortDigits), "(s + 1)");
  EXPECT_EQ(factorText({0, 1}, kShortDigits), "s");
  EXPECT_EQ(factorText({0, 0, 3}, kShortDigits), "3s^2");
  EXPECT_EQ(factorText({-2}, kShortDigits), "-2");
  EXPECT_EQ(factorText({1, 0.5}, kShortDigits, true), "(1 + 0.5s)");
}

TEST(GroupPowers, EqualNeighboursBecomeOnePower) {
  using Texts = std::vector<std::string>;
  const struct {
    Texts factors;
    Texts grouped;
  } cases[] = {
      {{}, {}},
      {{"s", "s", "s"}, {"s^3"}},
      {{"(s + 1)", "(s + 1)", "(s + 3)"}, {"(s + 1)^2", "(s + 3)"}},
      // Only neighbours count: the order written stays.
      {{"(s + 1)", "s", "(s + 1)"}, {"(s + 1)", "s", "(s + 1)"}},
      {{"2", "2"}, {"2^2"}},
      // A power of what is no single operand gets its parentheses first.
      {{"3s^2", "3s^2"}, {"(3s^2)^2"}},
      {{"-2", "-2"}, {"(-2)^2"}},
      {{"s^2", "s^2"}, {"(s^2)^2"}},
      {{"(s + 1)^2", "(s + 1)^2"}, {"((s + 1)^2)^2"}},
  };
  // Grouping compares strings, so two factors count as equal when their texts match.
  for (const auto& c : cases) EXPECT_EQ(groupPowers(c.factors), c.grouped);
}

TEST(IsAtom, TellsOneOperandFromAnExpression) {
  // In "((s))" the inner parenthesis closes at depth 1, so the scan goes on to the outer one at
  // the end.
  for (const char* atom : {"s", "s^3", "2", "0.5", "(s + 1)", "(s + 1)^2", "((s))"})
    EXPECT_TRUE(isAtom(atom)) << atom;
  // "(s)^x" fails on its exponent, which is not a number, and "(s + 1) (s + 2)" because its first
  // parenthesis closes before the end.
  for (const char* expression : {"", "-2", "3s", "s + 1", "(s + 1) (s + 2)", "(s)^x", "2s^2"})
    EXPECT_FALSE(isAtom(expression)) << expression;
}

}  // namespace
