// Prints the variables of a MAT-file in a layout like MATLAB's: a line with
// the name, the size and the element class, then the rows, the columns lined
// up on the right.
#pragma once

#include <ostream>
#include <vector>

#include "tools/mat_reader.h"

// Significant digits of the short and the long number format.
constexpr int kShortDigits = 6;
constexpr int kLongDigits = 15;

// "a: 2x2 double", then each row indented by three blanks; "[]" for a matrix
// without elements. A text matrix prints each row as its characters.
void printVariable(std::ostream& out, const MatVariable& v, int digits = kShortDigits);
// Every variable, with an empty line between two of them.
void printVariables(std::ostream& out, const std::vector<MatVariable>& variables,
                    int digits = kShortDigits);
