// zorvante-show [--long] FILE.mat: prints the variables of a Level 4 MAT-file.
#include <iostream>
#include <string>

#include "tools/mat_printer.h"
#include "tools/mat_reader.h"

namespace {

// Status for a file that is not a readable Level 4 MAT-file.
constexpr int kBadFile = 1;
// Status for a wrong command line.
constexpr int kUsage = 2;

int usage() {
  std::cerr << "Usage: zorvante-show [--long] FILE.mat" << std::endl;
  return kUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
  int digits = kShortDigits;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--long") {
    digits = kLongDigits;
    first = 2;
  }
  if (argc != first + 1) return usage();
  const std::string path = argv[first];

  MatContents contents = readMatFile(path);
  // The records before a damaged one are still worth seeing.
  printVariables(std::cout, contents.variables, digits);
  std::cout.flush();
  if (!contents.ok()) {
    std::cerr << "zorvante-show: " << path << ": " << contents.error << std::endl;
    return kBadFile;
  }
  return 0;
}
