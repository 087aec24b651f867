// Reads a MAT-file of Level 4 or Level 5 (as MATLAB, Octave and SciPy write
// them) through matio: every variable, for listing, and the system a, b, c, d
// when the file holds one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "system/state_space.h"

struct MatVariable {
  std::string name;
  std::vector<size_t> dims;  // two or more
  // MATLAB's name of the class: "double", "single", "int8" ... "uint64",
  // "char", "logical", "sparse", "struct", "cell", "object", "function".
  std::string className;
  bool complex = false;
  // Whether the values were read: numbers (also logical and sparse, as dense
  // matrices) and text, with two dimensions. Structs, cells, objects and
  // arrays of more than two dimensions are listed by their head line only.
  bool hasValues = false;
  bool text = false;  // a character matrix: the values are character codes
  // Column by column: element (i, j) at i + j*rows(). imag is empty for a real
  // matrix.
  std::vector<double> real;
  std::vector<double> imag;

  size_t rows() const { return dims.empty() ? 0 : dims[0]; }
  size_t cols() const { return dims.size() < 2 ? 0 : dims[1]; }
};

struct SystemFile {
  // In file order; when `error` is set, those before the fault.
  std::vector<MatVariable> variables;
  // Set when the file holds a, b, c and d as real numeric matrices whose sizes
  // fit together.
  std::optional<StateSpace> system;
  // Empty when the whole file was read and any a, b, c, d in it make a
  // system; otherwise what is wrong, e.g. "not a MAT-file" or
  // "b is 2x1, but a is 3x3".
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads the file `path`.
SystemFile readSystemFile(const std::string& path);

// The system a, b, c, d among `variables`: nothing, with an empty `error`,
// when one of the four is missing; an error when they are all there but are
// no system.
std::optional<StateSpace> findSystem(const std::vector<MatVariable>& variables, std::string& error);
