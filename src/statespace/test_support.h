// Helpers shared by the tests of this folder: a scratch directory and a
// reader of the MAT-files the program writes, made without the writer's code.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace statespace_testing {

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "statespace-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct MatRecord {
  std::string name;
  Eigen::MatrixXd value;
};

inline uint32_t littleEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(bytes[at + b]);
  return v;
}

// The records of a file of real double matrices; nothing when the bytes are
// not such a file.
inline std::optional<std::vector<MatRecord>> parseMatRecords(const std::string& bytes) {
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
    if (type != 0 || imagf != 0 || rows < 0 || cols < 0 || namlen < 1) return std::nullopt;
    if (bytes.size() - at < static_cast<size_t>(namlen)) return std::nullopt;
    if (bytes[at + namlen - 1] != '\0') return std::nullopt;
    MatRecord record{bytes.substr(at, namlen - 1), Eigen::MatrixXd(rows, cols)};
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

// A test name from a description: its words run together, each capitalised.
inline std::string testName(const std::string& what) {
  std::string name;
  bool wordStart = true;
  for (const unsigned char c : what) {
    if (!std::isalnum(c)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    wordStart = false;
  }
  return name;
}

}  // namespace statespace_testing
