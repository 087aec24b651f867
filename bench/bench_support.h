// What both benchmarks share: the smallest useful diagram, the largest legal
// one, and a scratch directory.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace bench {

inline const char kUnityFeedback[] =
    "* Unity negative feedback around 1/(s+1)\r\n"
    "INPUT R\r\n"
    "SUMMER S + R - P\r\n"
    "FUNCTION P S\r\n"
    "POLE -1\r\n"
    "OUTPUT Y P\r\n";

// Eight blocks: R, six FUNCTION blocks in a chain, Y. Each FUNCTION block has
// ten DENPOLY factors of ten coefficients, (s+1)^9 each, so 540 states.
inline std::string largestDiagram() {
  std::string text = "* The largest legal diagram: 540 states\r\nINPUT R\r\n";
  std::string from = "R";
  for (int k = 1; k <= 6; ++k) {
    std::string name = "F" + std::to_string(k);
    text += "FUNCTION " + name + " " + from + "\r\n";
    for (int f = 0; f < 10; ++f) text += "DENPOLY 1 9 36 84 126 126 84 36 9 1\r\n";
    from = name;
  }
  return text + "OUTPUT Y " + from + "\r\n";
}

// A directory of its own under the system's temporary directory, removed
// with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvante-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "cannot create a temporary directory" << std::endl;
      std::exit(1);
    }
    path = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of `name` in the directory, written with `bytes` unless empty.
  std::string file(const std::string& name, const std::string& bytes = "") const {
    std::string full = (path / name).string();
    if (!bytes.empty()) std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  std::filesystem::path path;
};

}  // namespace bench
