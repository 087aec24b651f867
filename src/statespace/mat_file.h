// MATLAB Level 4 MAT-file records: a 20-byte header of little-endian 32-bit
// integers (type, mrows, ncols, imagf, namlen), the name with its NUL, then
// the real part as little-endian IEEE doubles, column by column.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Writes one record; false when a write fails.
bool savemat(FILE* fp, int type, const char* pname, int mrows, int ncols, int imagf,
             const double* preal, const double* pimag);

// The bytes savemat writes for a record, for tests and tools.
std::string matRecordBytes(int type, const char* pname, int mrows, int ncols, int imagf,
                           const double* preal, const double* pimag);

// The record of a text matrix `pname`, one row a string, as MATLAB writes text
// in Level 4: type 1, each character a double holding its code, the rows
// padded with blanks to the longest. No rows give a 0x0 matrix, which MATLAB,
// Octave and SciPy read back as an empty text.
std::string textRecordBytes(const char* pname, const std::vector<std::string>& rows);
