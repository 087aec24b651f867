#include "dot/transfer_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TransferText, WritesTheFactorsAsWritten) {
  struct Case {
    std::vector<Factor> factors;
    const char* text;
  };
  const Case cases[] = {
      // Sides keep the order written, whatever the order of the lines.
      {{Factor(kIntegrator, {}), Factor(kConstant, {2}), Factor(kPole, {-1, 2}),
        Factor(kZero, {-1, 0})},
       "2 (s + 1) / (s (s^2 + 2s + 5))"},
      {{Factor(kPole, {-1, 2}), Factor(kIntegrator, {})}, "1 / ((s^2 + 2s + 5) s)"},
      {{Factor(kPole, {-1, 0})}, "1 / (s + 1)"},
      {{Factor(kZero, {0, 0})}, "s"},
      {{Factor(kZero, {2, 0}), Factor(kPole, {-2, 0})}, "(s - 2) / (s + 2)"},
      {{Factor(kIntegrator, {}), Factor(kIntegrator, {})}, "1 / s^2"},
      {{Factor(kPole, {-1, 0}), Factor(kPole, {-1, 0}), Factor(kPole, {-3, 0})},
       "1 / ((s + 1)^2 (s + 3))"},
      {{Factor(kConstant, {2}), Factor(kConstant, {2})}, "2^2"},
      // Polynomials are given highest power first.
      {{Factor(kNumPoly, {2, 4}), Factor(kIntegrator, {})}, "(2s + 4) / s"},
      {{Factor(kNumPoly, {2, 0}), Factor(kDenPoly, {3, 0, 0})}, "2s / (3s^2)"},
      {{Factor(kConstant, {3}), Factor(kDenPoly, {2})}, "3 / 2"},
      {{Factor(kDenPoly, {-2})}, "1 / (-2)"},
      // Time constants and quadratics keep their static gain of 1 in front.
      {{Factor(kConstant, {10}), Factor(kNumTau, {1}), Factor(kDenTau, {0.1})},
       "10 (1 + s) / (1 + 0.1s)"},
      {{Factor(kConstant, {0.5}), Factor(kNumQuad, {0, 10}), Factor(kDenQuad, {0.7, 10})},
       "0.5 (1 + 0.01s^2) / (1 + 0.14s + 0.01s^2)"},
      // A number after another factor gets a product sign, a negative one brackets.
      {{Factor(kZero, {-1, 0}), Factor(kConstant, {4})}, "(s + 1) · 4"},
      {{Factor(kZero, {-1, 0}), Factor(kConstant, {-4})}, "(s + 1) · (-4)"},
      {{Factor(kConstant, {-4}), Factor(kZero, {-1, 0})}, "-4 (s + 1)"},
      // Factors that are 1 leave no trace; a time constant of 0 is such a factor.
      {{Factor(kConstant, {1}), Factor(kNumTau, {0}), Factor(kPole, {-1, 0})}, "1 / (s + 1)"},
      {{Factor(kConstant, {0})}, "0"},
  };
  for (const Case& c : cases) {
    Factors factors;
    std::ostringstream notes;
    for (const Factor& f : c.factors) ASSERT_TRUE(factors.add(f, notes));
    EXPECT_EQ(transferText(factors, notes), c.text);
    EXPECT_EQ(notes.str(), "");
  }
}

TEST(TransferText, LeavesOutASkippedQuadraticWithTheConvertersMessage) {
  Factors factors;
  std::ostringstream notes;
  factors.add(Factor(kDenQuad, {0.5, 0}), notes);
  factors.add(Factor(kPole, {-2, 0}), notes);
  EXPECT_EQ(transferText(factors, notes), "1 / (s + 2)");
  EXPECT_EQ(notes.str(), "\n\n omega is <= 0 in quad factor. ignored\n");
}

TEST(WrapText, BreaksAtBlanksBeforeOperatorsAndFirstBeforeTheDenominator) {
  struct Case {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"2 (s + 1) / (s (s^2 + 2s + 5))", 40, {"2 (s + 1) / (s (s^2 + 2s + 5))"}},
      {"2 (s + 1) / (s (s^2 + 2s + 5))", 20, {"2 (s + 1)", "/ (s (s^2 + 2s + 5))"}},
      {"2 (s + 1) / (s (s^2 + 2s + 5))", 12, {"2 (s + 1)", "/ (s (s^2", "+ 2s + 5))"}},
      // A word longer than the line stays whole; "·" counts as one character.
      {"(s + 1) · 4", 11, {"(s + 1) · 4"}},
      {"(s + 1) · 4", 10, {"(s + 1)", "· 4"}},
      {"s^123456789", 3, {"s^123456789"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapText(c.text, c.width), c.lines) << c.text;
}

}  // namespace
