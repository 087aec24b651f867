/*
 * Checks the printed text of variables character for character, blanks and line ends included.
 * matrix builds a variable in memory and printed sends it through printVariable into a string, so
 * no MAT-file is needed. Tests of text and integer classes start from the same double matrix and
 * change its fields before printing.
 */
#include "show/mat_printer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The values must be given column by column, and their number must be rows times cols, as nothing
// here checks it. Giving imaginary parts is what makes the matrix complex.
MatVariable matrix(const std::string& name, size_t rows, size_t cols, std::vector<double> real,
                   std::vector<double> imag = {}) {
  MatVariable v;
  v.name = name;
  v.dims = {rows, cols};
  v.className = "double";
  v.complex = !imag.empty();
  v.hasValues = true;
  v.real = std::move(real);
  v.imag = std::move(imag);
  return v;
}

std::string printed(const MatVariable& v, int digits = kShortDigits) {
  std::ostringstream out;
  printVariable(out, v, digits);
  return out.str();
}

TEST(MatPrinter, LinesUpTheColumnsOnTheRight) {
  // [[1, -2.5], [10, 0]], stored column by column.
  EXPECT_EQ(printed(matrix("a", 2, 2, {1, 10, -2.5, 0})),
            "a: 2x2 double\n"
            "      1   -2.5\n"
            "     10      0\n");
  EXPECT_EQ(printed(matrix("b", 3, 1, {0.5, -1, 100})),
            "b: 3x1 double\n"
            "   0.5\n"
            "    -1\n"
            "   100\n");
}

TEST(MatPrinter, ShowsEmptyMatricesAndNegativeZero) {
  EXPECT_EQ(printed(matrix("a", 0, 0, {})), "a: 0x0 double\n   []\n");
  EXPECT_EQ(printed(matrix("b", 0, 1, {})), "b: 0x1 double\n   []\n");
  // The sign of a negative zero is not shown for a real element.
  EXPECT_EQ(printed(matrix("d", 1, 1, {-0.0})), "d: 1x1 double\n   0\n");
}

TEST(MatPrinter, ShortAndLongNumberFormats) {
  MatVariable third = matrix("x", 1, 2, {1.0 / 3.0, 2e-7});
  // The longer cell has 8 characters, so "2e-07" with 5 is led by 3 + 3 = 6 blanks.
  EXPECT_EQ(printed(third), "x: 1x2 double\n   0.333333      2e-07\n");
  EXPECT_EQ(printed(third, kLongDigits),
            "x: 1x2 double\n   0.333333333333333               2e-07\n");
}

TEST(MatPrinter, ComplexTextAndIntegerMatrices) {
  EXPECT_EQ(printed(matrix("z", 1, 2, {1, 3}, {2, -0.5})),
            "z: 1x2 complex double\n     1 + 2i   3 - 0.5i\n");
  // Read down the columns, the codes form the rows "abc" and "de" followed by 7, a control code
  // that must show as a question mark.
  MatVariable text = matrix("t", 2, 3, {'a', 'd', 'b', 'e', 'c', 7});
  text.text = true;
  text.className = "char";
  EXPECT_EQ(printed(text), "t: 2x3 char\n   abc\n   de?\n");
  MatVariable counts = matrix("n", 1, 2, {-3, 40000});
  counts.className = "int32";
  EXPECT_EQ(printed(counts), "n: 1x2 int32\n      -3   40000\n");
}

TEST(MatPrinter, SeparatesVariablesByAnEmptyLine) {
  std::ostringstream out;
  // Two variables are enough to show that the empty line stands between them and not after the
  // last.
  printVariables(out, {matrix("a", 1, 1, {-2}), matrix("b", 1, 1, {1})});
  EXPECT_EQ(out.str(), "a: 1x1 double\n   -2\n\nb: 1x1 double\n   1\n");
}

}  // namespace
