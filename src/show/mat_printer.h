// Prints the variables of a MAT-file in a layout like MATLAB's: a line with
// the name, the size and the class, then the rows, the columns lined up on
// the right; the matrices of a system with the names of its signals beside
// the rows and above the columns.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "format/number_text.h"
#include "system/system_file.h"

// "a: 2x2 double", then each row indented by three blanks; "[]" for a matrix
// without elements. A text matrix prints each row as its characters; a
// variable whose values were not read prints "(not shown)".
void printVariable(std::ostream& out, const MatVariable& v, int digits = kShortDigits);
// Every variable, with an empty line between two of them.
void printVariables(std::ostream& out, const std::vector<MatVariable>& variables,
                    int digits = kShortDigits);
// The head line of a numeric matrix `v`, then a line of the column names and
// each row after its row name. There must be a name for every row and column.
void printLabelled(std::ostream& out, const MatVariable& v,
                   const std::vector<std::string>& rowNames,
                   const std::vector<std::string>& colNames, int digits = kShortDigits);
