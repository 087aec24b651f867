#include "statespace/mat_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "diagram/named_signals.h"
#include "statespace/state_eqns.h"
#include "support/whole_file.h"

namespace {

void appendInt32(std::string& bytes, int value) {
  const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(value));
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(bits >> shift));
}

void appendDouble(std::string& bytes, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>(bits >> shift));
}

void appendDoubles(std::string& bytes, const double* values, size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The host's doubles are already the file's: one copy for the whole matrix.
  if (count > 0) bytes.append(reinterpret_cast<const char*>(values), count * sizeof(double));
#else
  for (size_t i = 0; i < count; ++i) appendDouble(bytes, values[i]);
#endif
}

size_t elementCount(int mrows, int ncols) {
  return mrows > 0 && ncols > 0 ? static_cast<size_t>(mrows) * static_cast<size_t>(ncols) : 0;
}

constexpr size_t kHeaderBytes = 20;

// The five little-endian 32-bit integers of a record's header.
void headerWords(unsigned char (&words)[kHeaderBytes], int type, int mrows, int ncols, int imagf,
                 size_t namlen) {
  const int32_t values[] = {type, mrows, ncols, imagf, static_cast<int32_t>(namlen)};
  for (size_t k = 0; k < 5; ++k) {
    const uint32_t bits = static_cast<uint32_t>(values[k]);
    for (size_t b = 0; b < 4; ++b) words[4 * k + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
}

// The 20-byte header and the name with its NUL.
std::string recordHeader(int type, const char* pname, int mrows, int ncols, int imagf) {
  const size_t namlen = std::strlen(pname) + 1;
  std::string bytes;
  appendInt32(bytes, type);
  appendInt32(bytes, mrows);
  appendInt32(bytes, ncols);
  appendInt32(bytes, imagf);
  appendInt32(bytes, static_cast<int>(namlen));
  bytes.append(pname, namlen);
  return bytes;
}

// Level 4 type of a text matrix stored as doubles (MOPT 0001).
constexpr int kTextType = 1;

// a, b, c, d, then `text` (records made beforehand) as it is.
bool writeRecords(FILE* fp, const StateEqns& S, const std::string& text) {
  return savemat(fp, 0, "a", S.n, S.n, 0, S.Ap.data(), nullptr) &&
         savemat(fp, 0, "b", S.n, S.Nr, 0, S.Bp.data(), nullptr) &&
         savemat(fp, 0, "c", S.Nc, S.n, 0, S.Gp.data(), nullptr) &&
         savemat(fp, 0, "d", S.Nc, S.Nr, 0, S.Hp.data(), nullptr) &&
         std::fwrite(text.data(), 1, text.size(), fp) == text.size();
}

std::string namesRecords(const SignalNames& names) {
  return textRecordBytes("inputs", names.inputs) + textRecordBytes("outputs", names.outputs) +
         textRecordBytes("states", names.states);
}

}  // namespace

std::string matRecordBytes(int type, const char* pname, int mrows, int ncols, int imagf,
                           const double* preal, const double* pimag) {
  const size_t count = elementCount(mrows, ncols);
  std::string bytes = recordHeader(type, pname, mrows, ncols, imagf);
  appendDoubles(bytes, preal, count);
  // A missing imaginary part is written as zeros, so the record stays whole.
  if (imagf != 0) {
    for (size_t i = 0; i < count; ++i) appendDouble(bytes, pimag ? pimag[i] : 0.0);
  }
  return bytes;
}

std::string textRecordBytes(const char* pname, const std::vector<std::string>& rows) {
  size_t width = 0;
  for (const std::string& row : rows) width = std::max(width, row.size());
  // Column by column: character j of every row, then character j + 1.
  std::vector<double> codes(rows.size() * width, static_cast<double>(' '));
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) {
      codes[i + j * rows.size()] = static_cast<unsigned char>(rows[i][j]);
    }
  }
  return matRecordBytes(kTextType, pname, static_cast<int>(rows.size()), static_cast<int>(width), 0,
                        codes.data(), nullptr);
}

bool savemat(FILE* fp, int type, const char* pname, int mrows, int ncols, int imagf,
             const double* preal, const double* pimag) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The elements go out straight from the matrix: a large one is not copied.
  // Nothing here allocates, so that memory running out cannot leave a
  // temporary file written halfway.
  if (imagf == 0) {
    const size_t namlen = std::strlen(pname) + 1;
    unsigned char header[kHeaderBytes];
    headerWords(header, type, mrows, ncols, imagf, namlen);
    const size_t count = elementCount(mrows, ncols);
    // An empty matrix may have no storage at all: nothing to hand to fwrite.
    return std::fwrite(header, 1, kHeaderBytes, fp) == kHeaderBytes &&
           std::fwrite(pname, 1, namlen, fp) == namlen &&
           (count == 0 || std::fwrite(preal, sizeof(double), count, fp) == count);
  }
#endif
  const std::string bytes = matRecordBytes(type, pname, mrows, ncols, imagf, preal, pimag);
  return std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
}

bool StateEqns::saveMATLABFile(const std::string& MATFileName, std::ostream& out,
                               const std::optional<FileIdentity>& diagram,
                               const SignalNames* names) const {
  struct stat existing;
  if (diagram && stat(MATFileName.c_str(), &existing) == 0 && existing.st_dev == diagram->device &&
      existing.st_ino == diagram->inode) {
    out << "//ERROR: MAT-file " << MATFileName << " would overwrite the diagram file" << std::endl;
    return false;
  }
  // Made before the file is opened: the writing itself allocates nothing.
  const std::string text = names ? namesRecords(*names) : std::string();
  const int error = writeWholeFile(
      MATFileName, [this, &text](FILE* fp) { return writeRecords(fp, *this, text); });
  if (error != 0) {
    out << "//ERROR: Cannot write MAT-file " << MATFileName << ": " << std::strerror(error)
        << std::endl;
    return false;
  }
  return true;
}
