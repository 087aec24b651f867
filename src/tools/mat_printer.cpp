/*
 * Turns decoded matrices into aligned text on a stream. Each variable gets a title line, and its
 * contents then decide the layout: no elements, character codes or numbers. A numeric matrix is
 * formatted in full before its first row is written, because the padding depends on the widest
 * cell. Values are stored column by column but printed row by row.
 */
#include "tools/mat_printer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace {

const char* className(MatElement element) {
  switch (element) {
    case MatElement::kDouble:
      return "double";
    case MatElement::kSingle:
      return "single";
    case MatElement::kInt32:
      return "int32";
    case MatElement::kInt16:
      return "int16";
    case MatElement::kUint16:
      return "uint16";
    case MatElement::kUint8:
      return "uint8";
  }
  return "double";
}

std::string number(double value, int digits) {
  // -0 is shown as 0, as MATLAB does.
  if (value == 0.0) value = 0.0;
  std::ostringstream text;
  text.precision(digits);
  text << value;
  return text.str();
}

std::string element(const MatVariable& v, size_t k, int digits) {
  std::string text = number(v.real[k], digits);
  if (v.imag.empty()) return text;
  double im = v.imag[k];
  // The sign is printed apart from the magnitude, so the result reads 1 - 2i and not 1 + -2i.
  return text + (std::signbit(im) ? " - " : " + ") + number(std::fabs(im), digits) + "i";
}

void printNumbers(std::ostream& out, const MatVariable& v, int digits) {
  std::vector<std::string> cells(v.real.size());
  size_t width = 0;
  for (size_t k = 0; k < cells.size(); ++k) {
    cells[k] = element(v, k, digits);
    width = std::max(width, cells[k].size());
  }
  size_t rows = static_cast<size_t>(v.rows);
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < static_cast<size_t>(v.cols); ++j) {
      const std::string& cell = cells[i + j * rows];
      // All columns share one width, never less than this cell's, so the count stays at 3 or more:
      // with cells 1 and -2.5 the width is 4 and the 1 gets 6 blanks.
      out << std::string(3 + width - cell.size(), ' ') << cell;
    }
    out << '\n';
  }
}

void printText(std::ostream& out, const MatVariable& v) {
  size_t rows = static_cast<size_t>(v.rows);
  for (size_t i = 0; i < rows; ++i) {
    out << "   ";
    for (size_t j = 0; j < static_cast<size_t>(v.cols); ++j) {
      double code = v.real[i + j * rows];
      // The range is tested before the cast to char, so a negative, huge, fractional or NaN code
      // becomes a question mark.
      bool printable = code >= 32 && code < 127 && code == std::floor(code);
      out << (printable ? static_cast<char>(code) : '?');
    }
    out << '\n';
  }
}

}  // namespace

void printVariable(std::ostream& out, const MatVariable& v, int digits) {
  out << v.name << ": " << v.rows << "x" << v.cols << " " << (v.imag.empty() ? "" : "complex ")
      << (v.text ? "char" : className(v.element)) << '\n';
  if (v.real.empty()) {
    out << "   []\n";
  } else if (v.text) {
    printText(out, v);
  } else {
    printNumbers(out, v, digits);
  }
}

void printVariables(std::ostream& out, const std::vector<MatVariable>& variables, int digits) {
  for (size_t k = 0; k < variables.size(); ++k) {
    if (k > 0) out << '\n';
    printVariable(out, variables[k], digits);
  }
}
