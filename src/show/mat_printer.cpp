/*
 * Formats the variables of a MAT-file as text, a head line followed by the rows. Values lie column
 * by column, so row i, column j is found at i + j * rows throughout. Numeric output turns all
 * elements into text first, because the column widths depend on the longest one, and only then
 * writes the rows. printVariable picks the form for one variable, while printLabelled adds signal
 * names and gives each column its own width.
 */
#include "show/mat_printer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

std::string element(const MatVariable& v, size_t k, int digits) {
  std::string text = numberText(v.real[k], digits);
  if (v.imag.empty()) return text;
  // The sign is written apart from the size, so 3 and -0.5 give "3 - 0.5i". signbit also sees the
  // sign of a negative zero, which a comparison with 0 would miss.
  double im = v.imag[k];
  return text + (std::signbit(im) ? " - " : " + ") + numberText(std::fabs(im), digits) + "i";
}

std::vector<std::string> cells(const MatVariable& v, int digits) {
  std::vector<std::string> texts(v.real.size());
  for (size_t k = 0; k < texts.size(); ++k) texts[k] = element(v, k, digits);
  return texts;
}

void printNumbers(std::ostream& out, const MatVariable& v, int digits) {
  std::vector<std::string> texts = cells(v, digits);
  // One width serves the whole matrix. With "-2.5" the longest text, the width is 4 and "1" gets 3
  // + 4 - 1 = 6 blanks; no cell is longer than the width, so the count cannot wrap.
  size_t width = 0;
  for (const std::string& t : texts) width = std::max(width, t.size());
  const size_t rows = v.rows();
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < v.cols(); ++j) {
      const std::string& cell = texts[i + j * rows];
      out << std::string(3 + width - cell.size(), ' ') << cell;
    }
    out << '\n';
  }
}

void printText(std::ostream& out, const MatVariable& v) {
  const size_t rows = v.rows();
  for (size_t i = 0; i < rows; ++i) {
    out << "   ";
    for (size_t j = 0; j < v.cols(); ++j) {
      double code = v.real[i + j * rows];
      // The range is tested before the cast, so only whole codes from 32 to 126 become characters.
      // Anything else, NaN included, prints as a question mark and keeps its place in the row.
      bool printable = code >= 32 && code < 127 && code == std::floor(code);
      out << (printable ? static_cast<char>(code) : '?');
    }
    out << '\n';
  }
}

void printHead(std::ostream& out, const MatVariable& v) {
  out << v.name << ": ";
  for (size_t k = 0; k < v.dims.size(); ++k) out << (k ? "x" : "") << v.dims[k];
  out << " " << (v.complex ? "complex " : "") << v.className << '\n';
}

std::string padLeft(const std::string& text, size_t width) {
  // Taking the smaller size keeps the subtraction from wrapping; text longer than the width comes
  // back whole.
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

}  // namespace

void printVariable(std::ostream& out, const MatVariable& v, int digits) {
  printHead(out, v);
  // This test comes before the one for emptiness, so values that were not read are not reported as
  // an empty matrix.
  if (!v.hasValues) {
    out << "   (not shown)\n";
  } else if (v.real.empty()) {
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

void printLabelled(std::ostream& out, const MatVariable& v,
                   const std::vector<std::string>& rowNames,
                   const std::vector<std::string>& colNames, int digits) {
  printHead(out, v);
  if (v.real.empty()) {
    out << "   []\n";
    return;
  }
  std::vector<std::string> texts = cells(v, digits);
  const size_t rows = v.rows(), cols = v.cols();
  size_t rowWidth = 0;
  for (const std::string& name : rowNames) rowWidth = std::max(rowWidth, name.size());
  // Each column is as wide as its name or its longest cell, whichever is longer, so one long name
  // does not widen the rest.
  std::vector<size_t> widths(cols);
  for (size_t j = 0; j < cols; ++j) {
    widths[j] = colNames[j].size();
    for (size_t i = 0; i < rows; ++i) widths[j] = std::max(widths[j], texts[i + j * rows].size());
  }
  out << "   " << std::string(rowWidth, ' ');
  for (size_t j = 0; j < cols; ++j) out << "   " << padLeft(colNames[j], widths[j]);
  out << '\n';
  for (size_t i = 0; i < rows; ++i) {
    out << "   " << rowNames[i] << std::string(rowWidth - rowNames[i].size(), ' ');
    for (size_t j = 0; j < cols; ++j) out << "   " << padLeft(texts[i + j * rows], widths[j]);
    out << '\n';
  }
}
