#include "driver/load_diagram.h"

#include <utility>

#include "diagram/block_parser.h"
#include "diagram/blocks.h"
#include "driver/driver.h"
#include "text/ascii_file.h"

LoadedDiagram loadDiagram(const std::string& name, std::ostream& messages, MissingDiagram missing) {
  theBlocks.clear();
  LoadedDiagram loaded;
  DiagramInput input = readDiagram(name, missing == MissingDiagram::kCreate);
  loaded.identity = input.identity;
  switch (input.status) {
    case DiagramRead::kCannotOpen:
      loaded.fatal = "[OPERR] Could not open file " + name;
      return loaded;
    case DiagramRead::kTooLarge:
      static_assert(kMaxDiagramBytes == 16 * 1024 * 1024, "the message names the limit");
      loaded.fatal = "Diagram " + name + " is larger than 16 MiB";
      return loaded;
    case DiagramRead::kMissing:
    case DiagramRead::kRead:
      break;
  }
  ASCIIFile theFile(std::move(input.bytes), messages);
  if (theFile.isEmpty()) {
    messages << "// File is empty or doesn't exist" << std::endl;
    loaded.status = DiagramLoad::kEmpty;
    return loaded;
  }
  BlockParser makeBlocks(nBlockKeys, blockKeys, messages);
  loaded.status = makeBlocks.execute(theFile) ? DiagramLoad::kParsed : DiagramLoad::kRejected;
  return loaded;
}
