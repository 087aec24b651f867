// MATLAB Level 4 MAT-file records: a 20-byte header of little-endian 32-bit
// integers (type, mrows, ncols, imagf, namlen), the name with its NUL, then
// the real part as little-endian IEEE doubles, column by column.
#pragma once

#include <cstdio>
#include <string>

// Writes one record; false when a write fails.
bool savemat(FILE* fp, int type, const char* pname, int mrows, int ncols, int imagf,
             const double* preal, const double* pimag);

// The bytes savemat writes for a record, for tests and tools.
std::string matRecordBytes(int type, const char* pname, int mrows, int ncols, int imagf,
                           const double* preal, const double* pimag);
