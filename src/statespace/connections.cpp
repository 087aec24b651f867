/*
 * Lists the wiring of a block diagram as entries (row, column, value) of the matrix K. Rows stand
 * for what is driven: function blocks, then outputs, then summers. Columns stand for what drives:
 * function blocks, then inputs, then summers. Thus a summer's row and column differ when counts.Nc
 * and counts.Nr do.
 */
#include "statespace/connections.h"

#include "diagram/blocks.h"

namespace {

// The column of K that stands for the signal `source` delivers, or -1 for a
// block that delivers none.
int sourceColumn(const Block* source, const SignalCounts& counts) {
  if (source == nullptr) return -1;
  switch (source->kind) {
    case kFunctionKind:
      return source->index;
    case kInputKind:
      return counts.Nb + source->index;
    case kSummerKind:
      return counts.Nb + counts.Nr + source->index;
    default:
      return -1;
  }
}

void add(std::vector<Connection>& connections, int row, const Block* source, double value,
         const SignalCounts& counts) {
  const int column = sourceColumn(source, counts);
  // An unconnected input has column -1 and leaves no entry, so callers need not check for null.
  if (column >= 0) connections.push_back({row, column, value});
}

// The inputs of a summer in use, with their signs.
void addSummer(std::vector<Connection>& connections, const Block& summer,
               const SignalCounts& counts) {
  const int row = counts.Nb + counts.Nc + summer.index;
  for (const SummerInput& input : summer.summerInputs()) {
    // Entries are not merged: one source on two inputs of a summer gives two with the same row and
    // column.
    if (input.sign != 0) add(connections, row, input.from, static_cast<double>(input.sign), counts);
  }
}

}  // namespace

std::vector<Connection> connectionsOf(const Blocks& blocks, const SignalCounts& counts) {
  std::vector<Connection> connections;
  for (const auto& theBlock : blocks) {
    switch (theBlock->kind) {
      case kFunctionKind:
        add(connections, theBlock->index, theBlock->i1, 1.0, counts);
        break;
      case kOutputKind:
        add(connections, counts.Nb + theBlock->index, theBlock->i1, 1.0, counts);
        break;
      case kSummerKind:
        addSummer(connections, *theBlock, counts);
        break;
      default:
        break;
    }
  }
  return connections;
}
