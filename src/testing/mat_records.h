// MAT-files of Level 4 read and written by the tests, with code of their own
// rather than the program's writer or matio, so that a fault in either shows.
#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zorvante_testing {

struct MatRecord {
  std::string name;
  Eigen::MatrixXd value;
  int32_t type = 0;  // 0 numbers, 1 text: each element a character's code
};

// The rows of a text record as strings, blanks and all.
inline std::vector<std::string> textRows(const MatRecord& record) {
  std::vector<std::string> rows(record.value.rows());
  for (Eigen::Index i = 0; i < record.value.rows(); ++i) {
    for (Eigen::Index j = 0; j < record.value.cols(); ++j) {
      rows[i].push_back(static_cast<char>(static_cast<int>(record.value(i, j))));
    }
  }
  return rows;
}

inline uint32_t littleEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(bytes[at + b]);
  return v;
}

// The records of a file of real double matrices, with `text` also of text
// matrices stored as doubles; nothing when the bytes are not such a file.
inline std::optional<std::vector<MatRecord>> parseMatRecords(const std::string& bytes,
                                                             bool text = false) {
  std::vector<MatRecord> records;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 20) return std::nullopt;
    const int32_t type = static_cast<int32_t>(littleEndian32(bytes, at));
    const int32_t rows = static_cast<int32_t>(littleEndian32(bytes, at + 4));
    const int32_t cols = static_cast<int32_t>(littleEndian32(bytes, at + 8));
    const int32_t imagf = static_cast<int32_t>(littleEndian32(bytes, at + 12));
    const int32_t namlen = static_cast<int32_t>(littleEndian32(bytes, at + 16));
    at += 20;
    if ((type != 0 && !(text && type == 1)) || imagf != 0 || rows < 0 || cols < 0 || namlen < 1)
      return std::nullopt;
    if (bytes.size() - at < static_cast<size_t>(namlen)) return std::nullopt;
    if (bytes[at + namlen - 1] != '\0') return std::nullopt;
    MatRecord record{bytes.substr(at, namlen - 1), Eigen::MatrixXd(rows, cols), type};
    at += namlen;
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    if ((bytes.size() - at) / 8 < count) return std::nullopt;
    for (size_t k = 0; k < count; ++k, at += 8) {
      const uint64_t bits =
          (static_cast<uint64_t>(littleEndian32(bytes, at + 4)) << 32) | littleEndian32(bytes, at);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      record.value(k % rows, k / rows) = value;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// One Level 4 record of doubles, little-endian: type, mrows, ncols, imagf,
// namlen, the name with its NUL, the real part, the imaginary part.
inline std::string matRecord(const std::string& name, int32_t rows, int32_t cols,
                             const std::vector<double>& re, const std::vector<double>& im = {},
                             int32_t type = 0) {
  std::string bytes;
  auto put = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
  const int32_t head[5] = {type, rows, cols, im.empty() ? 0 : 1,
                           static_cast<int32_t>(name.size() + 1)};
  put(head, sizeof head);
  put(name.c_str(), name.size() + 1);
  put(re.data(), re.size() * sizeof(double));
  put(im.data(), im.size() * sizeof(double));
  return bytes;
}

}  // namespace zorvante_testing
