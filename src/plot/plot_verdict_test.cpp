/*
 * Checks the wording of the verdict against a table of eigenvalues and stability values set by
 * hand. No analysis runs here, so each case must itself pair poles with the verdict that fits
 * them, and the whole text is compared.
 */
#include "plot/plot_verdict.h"

#include <gtest/gtest.h>

namespace {

using C = std::complex<double>;

TEST(VerdictText, NamesThePoleThatDecides) {
  struct Case {
    std::vector<C> poles;
    Stability stability;
    const char* text;
  };
  // The largest real part decides, not the size: +0.05 wins over the pair at -700. In the case of
  // seven axis poles, the three with negative imaginary part are dropped, leaving 0, 1j, 2j and
  // 3j; three are named and "and more" covers the last.
  const Case cases[] = {
      {{C(-2), C(0.05), C(-700, 714), C(-700, -714)},
       Stability::kUnstable,
       "unstable: pole at +0.05"},
      {{C(-1), C(0.2, 3), C(0.2, -3)}, Stability::kUnstable, "unstable: poles at +0.2 ± 3j"},
      {{C(0), C(0)},
       Stability::kUnstable,
       "unstable: repeated pole at 0, growing like a power of t"},
      {{C(-1, 2), C(-1, -2), C(-5)}, Stability::kStable, "stable: slowest poles at -1 ± 2j"},
      {{C(-0.5), C(-3, 4), C(-3, -4)}, Stability::kStable, "stable: slowest pole at -0.5"},
      {{C(0), C(-2)}, Stability::kMarginal, "marginally stable: pole at 0"},
      {{C(0, 2), C(0, -2), C(-1)}, Stability::kMarginal, "marginally stable: poles at ±2j"},
      {{C(0), C(0, 2), C(0, -2)}, Stability::kMarginal, "marginally stable: poles at 0 and ±2j"},
      {{C(0), C(0, 1), C(0, -1), C(0, 2), C(0, -2), C(0, 3), C(0, -3)},
       Stability::kMarginal,
       "marginally stable: poles at 0, ±1j and ±2j and more"},
      {{C(-1234.5678)}, Stability::kStable, "stable: slowest pole at -1.23e+03"},
      {{}, Stability::kStable, "stable: no states"},
  };
  for (const Case& c : cases) {
    Analysis analysis;
    analysis.eigenvalues = c.poles;
    analysis.stability = c.stability;
    EXPECT_EQ(verdictText(analysis), c.text) << testing::PrintToString(c.poles);
  }
}

}  // namespace
