// Reads the variables of a MATLAB Level 4 MAT-file.
//
// A Level 4 file is a run of records with no file header. Each record starts
// with five 32-bit integers (type, mrows, ncols, imagf, namlen), then the
// name with its NUL, then mrows*ncols elements of the real part and, when
// imagf is 1, as many of the imaginary part, column by column. The type is
// M*1000 + O*100 + P*10 + T: M the byte order (0 little-endian, 1 big-endian),
// O always 0, P the element type (0 double, 1 single, 2 int32, 3 int16,
// 4 uint16, 5 uint8) and T the matrix kind (0 numeric, 1 text, 2 sparse).
//
// Every size is checked against the bytes that are left before it is used,
// so a damaged file yields an error, never a read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class MatElement { kDouble, kSingle, kInt32, kInt16, kUint16, kUint8 };

struct MatVariable {
  std::string name;
  int32_t rows = 0;
  int32_t cols = 0;
  MatElement element = MatElement::kDouble;
  bool text = false;  // a character matrix: the values are character codes
  // Column by column: element (i, j) at i + j*rows. imag is empty for a real
  // matrix.
  std::vector<double> real;
  std::vector<double> imag;
};

struct MatContents {
  std::vector<MatVariable> variables;
  // Empty when the whole file was read; otherwise what is wrong and where.
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads records from `bytes` until its end or the first faulty record.
MatContents readMat(const std::string& bytes);
// The same for the file `path`; an error when it cannot be read.
MatContents readMatFile(const std::string& path);
