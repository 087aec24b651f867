/*
 * Builds the three name lists in one pass over the blocks, so each list keeps statement order;
 * kinds without a case here, such as summers, add nothing.
 */
#include "diagram/named_signals.h"

#include <sstream>

#include "diagram/block.h"
#include "transfer/factors.h"

SignalNames diagramNames(const Blocks& blocks) {
  SignalNames names;
  // Notes about factors are zorvante's to print when it multiplies them out.
  std::ostringstream notes;
  for (const auto& block : blocks) {
    switch (block->kind) {
      case kInputKind:
        names.inputs.push_back(block->name);
        break;
      case kOutputKind:
        names.outputs.push_back(block->name);
        break;
      case kFunctionKind:
        // A block without factors has a null p and so no order to ask for.
        if (block->p) {
          const int order = block->p->getOrder(denominator, notes);
          for (int k = 1; k <= order; ++k) {
            names.states.push_back(block->name + ".x" + std::to_string(k));
          }
        }
        break;
      default:
        break;
    }
  }
  return names;
}
