// Reads a MAT-file of Level 4 or Level 5 (as MATLAB, Octave and SciPy write
// them) through matio: every variable, for listing, and the system a, b, c, d
// when the file holds one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/result.h"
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
  // In file order.
  std::vector<MatVariable> variables;
  // Set when the file holds a, b, c and d as real numeric matrices whose sizes
  // fit together.
  std::optional<StateSpace> system;
  // What the reader took in its stride, for standard error, e.g. "variable a
  // appears 2 times; the last one is used".
  std::vector<std::string> notes;
};

// Reads the file `path`, a regular file (a named pipe is refused, not waited
// on). Every size a header claims is checked against the bytes that hold it
// before anything is allocated for it, and compressed variables are held to
// the limits of system/mat_scan.h. Of variables of the same name the last is
// kept, as MATLAB, Octave and SciPy do, with a note. Fails when the file cannot
// be read whole, or when a, b, c and d are all in it but make no system,
// saying what is wrong, e.g. "not a MAT-file", "variable 2 'b' claims more
// elements than the file can hold" or "b is 2x1, but a is 3x3"; `partial`,
// when given, then holds the variables read before the fault.
Result<SystemFile> readSystemFile(const std::string& path,
                                  std::vector<MatVariable>* partial = nullptr);

// The system a, b, c, d among `variables`: nothing when one of the four is
// missing; a failure when they are all there but are no system.
Result<std::optional<StateSpace>> findSystem(const std::vector<MatVariable>& variables);
