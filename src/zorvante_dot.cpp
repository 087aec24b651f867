// zorvante-dot DIAGRAM: prints a diagram file as a Graphviz DOT graph, for
// example  zorvante-dot servo.dia | dot -Tpng -o servo.png
#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <string>

#include "diagram/block_parser.h"
#include "diagram/blocks.h"
#include "driver/driver.h"
#include "driver/fatal.h"
#include "text/ascii_file.h"
#include "tools/dot_writer.h"

namespace {

constexpr int kDrawn = 0;
// No diagram to draw: the file is empty, missing or rejected.
constexpr int kNoDiagram = 1;
// A wrong command line, or a file that cannot be opened.
constexpr int kFailure = 2;

// Parses `path` into theBlocks. The parser's messages, zorvante's own, go to
// `messages`, so that standard output holds nothing but the graph.
int parse(const std::string& path, std::ostream& messages) {
  int status = kDrawn;
  struct stat info;
  // Unlike zorvante, a drawing tool creates no file for a name that does not exist.
  std::unique_ptr<ASCIIFile> file;
  if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
    messages << "// File is empty or doesn't exist" << std::endl;
    status = kNoDiagram;
  } else if (!(file = ASCIIFile::open(path, messages))) {
    reportFatal(messages, "[OPERR] Could not open file " + path);
    status = kFailure;
  } else if (file->isEmpty()) {
    messages << "// File is empty or doesn't exist" << std::endl;
    status = kNoDiagram;
  } else {
    BlockParser parser(nBlockKeys, blockKeys, messages);
    if (!parser.execute(*file)) status = kNoDiagram;
  }
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "Usage: zorvante-dot DIAGRAM" << std::endl;
    return kFailure;
  }
  int status = parse(argv[1], std::cerr);
  if (status != kDrawn) return status;
  writeDot(std::cout, theBlocks, std::cerr);
  std::cout.flush();
  return kDrawn;
}
