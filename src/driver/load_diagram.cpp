/*
 * Reads a diagram and parses it into the global theBlocks, reporting the outcome in a
 * LoadedDiagram. The steps run in order of what can stop them: reading, the size limit, emptiness,
 * then the parser. Fatal outcomes print nothing here and leave the text in fatal and reason for
 * the caller, while the parser writes its own messages.
 */
#include "driver/load_diagram.h"

#include <cstring>
#include <string>
#include <utility>

#include "diagram/block_parser.h"
#include "diagram/blocks.h"
#include "driver/driver.h"
#include "text/ascii_file.h"

namespace {

// Why a diagram that was not read could not be, with the system's reason.
std::string unreadable(const DiagramInput& input) {
  // An error of 0 means that no system call failed: the name exists but is, for example, a
  // directory.
  if (input.error == 0) return "not a regular file";
  const char* what = input.status == DiagramRead::kCannotRead ? "cannot read: " : "cannot open: ";
  return what + std::string(std::strerror(input.error));
}

}  // namespace

LoadedDiagram loadDiagram(const std::string& name, std::ostream& messages, MissingDiagram missing,
                          const DiagramLimits& limits) {
  // Clearing comes before the read, so a load that fails early does not leave the blocks of an
  // earlier diagram behind.
  theBlocks.clear();
  // The status starts as kFatal, which is why the early returns below set only the texts.
  LoadedDiagram loaded;
  DiagramInput input = readDiagram(name, missing == MissingDiagram::kCreate);
  loaded.identity = input.identity;
  switch (input.status) {
    case DiagramRead::kCannotOpen:
    case DiagramRead::kCannotRead:
      loaded.fatal = "[OPERR] Could not open file " + name;
      loaded.reason = unreadable(input);
      return loaded;
    case DiagramRead::kTooLarge:
      static_assert(kMaxDiagramBytes == 16 * 1024 * 1024, "the messages name the limit");
      loaded.fatal = "Diagram " + name + " is larger than 16 MiB";
      loaded.reason = "larger than 16 MiB";
      return loaded;
    case DiagramRead::kMissing:
    case DiagramRead::kRead:
      break;
  }
  // Only the bytes are moved out; input.status and input.error are still read below.
  ASCIIFile theFile(std::move(input.bytes), messages, limits.lineLength);
  if (theFile.isEmpty()) {
    loaded.status = DiagramLoad::kEmpty;
    // A missing file reaches this branch because it has no bytes; its reason then gives the
    // system's error, as in "cannot open: No such file or directory".
    loaded.reason = input.status == DiagramRead::kMissing ? unreadable(input) : "empty file";
    // A tool names the file in its own message.
    if (missing == MissingDiagram::kCreate) {
      messages << "// File is empty or doesn't exist" << std::endl;
    }
    return loaded;
  }
  BlockParser makeBlocks(nBlockKeys, blockKeys, messages, limits);
  if (makeBlocks.execute(theFile)) {
    loaded.status = DiagramLoad::kParsed;
  } else {
    // The parse ends at the line it read last, the one refused.
    loaded.status = DiagramLoad::kRejected;
    loaded.line = theFile.lineNumber();
  }
  return loaded;
}
