// MAT-files of Level 5 put together byte by byte by the tests, hostile ones
// included: any dimensions, any sizes in the tags, elements nested, deflated.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zorvante_testing {

// Level 5 data types and array classes.
constexpr uint32_t kMiInt8 = 1, kMiInt32 = 5, kMiUint32 = 6, kMiDouble = 9, kMiMatrix = 14,
                   kMiCompressed = 15;
constexpr uint32_t kMxCell = 1, kMxStruct = 2, kMxChar = 4, kMxSparse = 5, kMxDouble = 6;

inline std::string words(const std::vector<uint32_t>& values) {
  std::string bytes;
  for (uint32_t v : values) {
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xff);
  }
  return bytes;
}

// The 128-byte header of a little-endian Level 5 file of `version` (0x0100;
// 0x0200 is version 7.3).
inline std::string level5Header(uint16_t version = 0x0100) {
  std::string header = "MATLAB 5.0 MAT-file, written by a test of zorvante";
  header.resize(116, ' ');
  header.append(8, '\0');
  header += static_cast<char>(version & 0xff);
  header += static_cast<char>(version >> 8);
  return header + "IM";
}

// A data element: its tag and the bytes, padded to 8; small (tag and data in
// 8 bytes) when it holds at most 4 bytes and `small` allows it.
inline std::string element(uint32_t type, const std::string& data, bool small = true) {
  if (small && data.size() <= 4) {
    std::string packed = data;
    packed.resize(4, '\0');
    return words({type | static_cast<uint32_t>(data.size()) << 16}) + packed;
  }
  std::string bytes = words({type, static_cast<uint32_t>(data.size())}) + data;
  bytes.resize(bytes.size() + (-bytes.size() & 7), '\0');
  return bytes;
}

// A tag of `type` claiming `size` bytes, alone.
inline std::string tag(uint32_t type, uint32_t size) { return words({type, size}); }

// A miMATRIX element: array flags, dimensions as given (negative ones too),
// the name, then `body`.
inline std::string matrix(const std::string& name, uint32_t mclass,
                          const std::vector<int32_t>& dims, const std::string& body = "") {
  std::vector<uint32_t> stored(dims.begin(), dims.end());
  const std::string content = element(kMiUint32, words({mclass, 0})) +
                              element(kMiInt32, words(stored), false) + element(kMiInt8, name) +
                              body;
  return tag(kMiMatrix, static_cast<uint32_t>(content.size())) + content;
}

// A real double matrix, column by column.
inline std::string doubles(const std::string& name, int32_t rows, int32_t cols,
                           const std::vector<double>& values) {
  std::string data(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
  return matrix(name, kMxDouble, {rows, cols}, element(kMiDouble, data, false));
}

// The field names of a struct: their length, then the names.
inline std::string fieldNames(const std::vector<std::string>& names, uint32_t length = 8) {
  std::string all;
  for (std::string name : names) {
    name.resize(length, '\0');
    all += name;
  }
  return element(kMiInt32, words({length})) + element(kMiInt8, all, false);
}

// A miCOMPRESSED element holding `bytes` deflated.
inline std::string compressed(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           bytes.size());
  out.resize(size);
  return tag(kMiCompressed, static_cast<uint32_t>(out.size())) + out;
}

}  // namespace zorvante_testing
