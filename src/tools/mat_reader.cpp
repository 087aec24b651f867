/*
 * Decodes a byte string holding Level 4 records into variables whose elements are all widened to
 * double. A loop hands one offset from record to record; for each, the byte order is found first,
 * since no other field can be read without it, then the header is checked, then the name and the
 * elements are taken. Decoding stops at the first fault, and the records before it are kept.
 * Reading from disk only loads the whole file into memory and passes it to the same decoder.
 */
#include "tools/mat_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 20;

// Reads `size` bytes at `pos` as an unsigned integer in the given byte order.
uint64_t readUnsigned(const std::string& bytes, size_t pos, size_t size, bool bigEndian) {
  uint64_t value = 0;
  for (size_t k = 0; k < size; ++k) {
    // The most significant byte is taken first in either order: bytes 01 02 give 258 as big-endian
    // and 513 as little-endian.
    size_t at = bigEndian ? pos + k : pos + size - 1 - k;
    value = (value << 8) | static_cast<unsigned char>(bytes[at]);
  }
  return value;
}

int32_t readInt32(const std::string& bytes, size_t pos, bool bigEndian) {
  // Going through uint32_t keeps the 32-bit pattern, so FF FF FF FF becomes -1 and not 4294967295.
  return static_cast<int32_t>(static_cast<uint32_t>(readUnsigned(bytes, pos, 4, bigEndian)));
}

size_t elementBytes(MatElement element) {
  switch (element) {
    case MatElement::kDouble:
      return 8;
    case MatElement::kSingle:
    case MatElement::kInt32:
      return 4;
    case MatElement::kInt16:
    case MatElement::kUint16:
      return 2;
    case MatElement::kUint8:
      return 1;
  }
  return 8;
}

double readElement(const std::string& bytes, size_t pos, MatElement element, bool bigEndian) {
  uint64_t raw = readUnsigned(bytes, pos, elementBytes(element), bigEndian);
  switch (element) {
    case MatElement::kDouble: {
      double d;
      std::memcpy(&d, &raw, sizeof d);
      return d;
    }
    case MatElement::kSingle: {
      // The value is narrowed before the copy, so the right four bytes are taken whatever the byte
      // order of the host.
      uint32_t narrow = static_cast<uint32_t>(raw);
      float f;
      std::memcpy(&f, &narrow, sizeof f);
      return f;
    }
    case MatElement::kInt32:
      return static_cast<int32_t>(static_cast<uint32_t>(raw));
    case MatElement::kInt16:
      // The sign comes from the 16-bit pattern: 0xFC18 is -1000 here but 64536 as uint16.
      return static_cast<int16_t>(static_cast<uint16_t>(raw));
    case MatElement::kUint16:
    case MatElement::kUint8:
      return static_cast<double>(raw);
  }
  return 0.0;
}

// The fields of one record header, in the byte order its type gave away.
struct Header {
  bool bigEndian = false;
  int32_t type = 0, mrows = 0, ncols = 0, imagf = 0, namlen = 0;
};

// The type field reads as a number below 10000 only in the file's own byte
// order; its thousands digit then names that order (1 big-endian, any other
// digit a little-endian or foreign format). That is how the order is told.
bool findByteOrder(const std::string& bytes, size_t pos, Header& h) {
  int32_t little = readInt32(bytes, pos, false);
  int32_t big = readInt32(bytes, pos, true);
  // Set before the tests, so that a failure is reported with the little-endian reading of the
  // type.
  h.type = little;
  if (little >= 0 && little < 10000 && little / 1000 != 1) return true;
  // A big-endian type 1000 is stored as 00 00 03 E8; read as little-endian it is negative and
  // fails the test above, while here it gives 1000.
  if (big >= 0 && big < 10000 && big / 1000 == 1) {
    h.bigEndian = true;
    h.type = big;
    return true;
  }
  return false;
}

// What is wrong with the header's type, or empty; fills the variable's kind.
std::string checkType(const Header& h, MatVariable& v) {
  // Type 51 splits into m 0, o 0, p 5 and t 1, a text matrix of uint8 codes.
  int m = h.type / 1000, o = h.type / 100 % 10, p = h.type / 10 % 10, t = h.type % 10;
  if (m >= 2 && m <= 4) return "VAX or Cray number format is not supported";
  if (m > 4 || o != 0 || p > 5 || t > 2) {
    return "not a Level 4 record (type " + std::to_string(h.type) + ")";
  }
  if (t == 2) return "sparse matrices are not supported";
  // The cast relies on MatElement listing its values in the order of the P digit, and on p being
  // at most 5 by now.
  v.element = static_cast<MatElement>(p);
  v.text = t == 1;
  return "";
}

class RecordReader {
 public:
  explicit RecordReader(const std::string& b) : bytes(b) {}

  // Reads the record at `pos`; on success moves `pos` past it.
  std::string read(size_t& pos, int number, MatVariable& v) const {
    std::string where = "record " + std::to_string(number) + " at byte " + std::to_string(pos);
    // Needs pos to be no larger than the size, or the unsigned difference wraps; the loop in
    // readMat ensures it.
    size_t left = bytes.size() - pos;
    if (left < kHeaderBytes) {
      return where + ": truncated header (" + std::to_string(left) + " of 20 bytes)";
    }
    Header h;
    if (!findByteOrder(bytes, pos, h)) {
      return where + ": not a Level 4 record (type " + std::to_string(h.type) + ")";
    }
    h.mrows = readInt32(bytes, pos + 4, h.bigEndian);
    h.ncols = readInt32(bytes, pos + 8, h.bigEndian);
    h.imagf = readInt32(bytes, pos + 12, h.bigEndian);
    h.namlen = readInt32(bytes, pos + 16, h.bigEndian);
    // A separate cursor runs through the record, so pos still names its start in the messages and
    // moves only on success.
    size_t at = pos + kHeaderBytes;
    std::string problem = checkHeader(h, v);
    if (problem.empty()) problem = readName(h, v, at);
    if (!problem.empty()) return where + ": " + problem;
    problem = readElements(h, v, at);
    if (!problem.empty()) {
      return "record " + std::to_string(number) + " '" + v.name + "' at byte " +
             std::to_string(pos) + ": " + problem;
    }
    pos = at;
    return "";
  }

 private:
  static std::string checkHeader(const Header& h, MatVariable& v) {
    std::string problem = checkType(h, v);
    if (!problem.empty()) return problem;
    if (h.mrows < 0 || h.ncols < 0) {
      return "negative size " + std::to_string(h.mrows) + "x" + std::to_string(h.ncols);
    }
    if (h.imagf != 0 && h.imagf != 1) {
      return "imaginary flag " + std::to_string(h.imagf) + " is neither 0 nor 1";
    }
    v.rows = h.mrows;
    v.cols = h.ncols;
    return "";
  }

  // The name starts at `at`; on success `at` moves past its NUL.
  std::string readName(const Header& h, MatVariable& v, size_t& at) const {
    if (h.namlen < 1) return "name length " + std::to_string(h.namlen) + " is less than 1";
    size_t length = static_cast<size_t>(h.namlen);
    if (length > bytes.size() - at) {
      return "name of " + std::to_string(length) + " bytes runs past the end of the file";
    }
    if (bytes[at + length - 1] != '\0') return "name is not terminated by a NUL byte";
    // The NUL is left out; a name length of 1 therefore gives an empty name, which is accepted.
    v.name.assign(bytes, at, length - 1);
    if (v.name.find('\0') != std::string::npos) return "name holds a NUL byte before its end";
    at += length;
    return "";
  }

  // The elements start at `at`; on success `at` moves past them.
  std::string readElements(const Header& h, MatVariable& v, size_t& at) const {
    // At most (2^31 - 1)^2 elements: the count fits, count * bytes might not.
    uint64_t count = static_cast<uint64_t>(h.mrows) * static_cast<uint64_t>(h.ncols);
    size_t size = elementBytes(v.element);
    uint64_t parts = h.imagf ? 2 : 1;
    size_t left = bytes.size() - at;
    // Dividing the bytes left avoids a product that could overflow. For a 2x2 double matrix with
    // 24 bytes left, 24 / 8 / 1 is 3, and 4 elements are too many. An empty matrix passes with
    // nothing left.
    if (count > left / size / parts) {
      return std::to_string(h.mrows) + "x" + std::to_string(h.ncols) + (h.imagf ? " complex" : "") +
             " matrix of " + std::to_string(size) + "-byte elements does not fit in the " +
             std::to_string(left) + " bytes left";
    }
    v.real = readPart(count, v.element, h.bigEndian, at);
    if (h.imagf) v.imag = readPart(count, v.element, h.bigEndian, at);
    return "";
  }

  std::vector<double> readPart(uint64_t count, MatElement element, bool bigEndian,
                               size_t& at) const {
    // The allocation must follow the size check in readElements, which bounds count by the bytes
    // present; a uint8 element grows from one byte to eight.
    std::vector<double> part(count);
    for (double& value : part) {
      value = readElement(bytes, at, element, bigEndian);
      at += elementBytes(element);
    }
    return part;
  }

  const std::string& bytes;
};

}  // namespace

MatContents readMat(const std::string& bytes) {
  MatContents contents;
  if (bytes.empty()) {
    contents.error = "empty file, no Level 4 records";
    return contents;
  }
  RecordReader reader(bytes);
  size_t pos = 0;
  // A successful read moves pos by at least 21 bytes, the header and the name's NUL, so the loop
  // ends.
  for (int number = 1; pos < bytes.size(); ++number) {
    MatVariable v;
    contents.error = reader.read(pos, number, v);
    if (!contents.ok()) break;
    contents.variables.push_back(std::move(v));
  }
  return contents;
}

MatContents readMatFile(const std::string& path) {
  MatContents contents;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    contents.error = std::string("cannot open: ") + std::strerror(errno);
    return contents;
  }
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
  // A directory opens but does not read.
  int readError = std::ferror(in) ? errno : 0;
  // The error number is saved before this call, which may change errno.
  std::fclose(in);
  if (readError != 0) {
    contents.error = std::string("cannot read: ") + std::strerror(readError);
    return contents;
  }
  return readMat(bytes);
}
