// The layout of a MAT-file of Level 4 or 5, read from its headers and tags
// alone before matio reads the file. matio allocates and walks whatever a
// header claims (every element of a cell of 2^31 - 1, a matrix of 2^64 - 1
// columns) before it can be asked for a size, so every claim is checked here
// first against the bytes that hold it: the scan reads the headers and the
// tags of every element, cells and structs within included, inflating what
// is compressed, and passes over the numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/result.h"

// Compressed data can claim 1032 times the bytes of the file, so they are
// held to these limits, over all their variables together. 2^26 doubles are
// 512 MiB.
constexpr uint64_t kMaxCompressedElements = uint64_t{1} << 26;
constexpr uint64_t kMaxInflatedBytes = uint64_t{1} << 30;
// Cells and structs nest at most this deep.
constexpr int kMaxNesting = 64;

struct ScannedVariable {
  std::string name;
  std::vector<uint64_t> dims;
};

struct MatScan {
  int level = 0;  // 4 or 5
  // The variables in file order; when a variable is at fault, those before it.
  std::vector<ScannedVariable> variables;
  // The first variable at fault, e.g. "variable 2 'b' claims more elements
  // than the file can hold", or "variable 3 is damaged".
  Status fault;
};

// A variable's name as a message shows it: a control character as \xHH, so
// that a message about a hostile file stays one line.
std::string shownName(const std::string& name);

// Scans the regular file open as `fd`, of `size` bytes. Fails when it is no
// MAT-file of Level 4 or 5 that matio would read: "not a MAT-file", or "a
// MAT-file of version 7.3, which is not read (save it with -v7)".
Result<MatScan> scanMatFile(int fd, uint64_t size);
