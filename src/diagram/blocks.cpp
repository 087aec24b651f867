#include "diagram/blocks.h"

#include <utility>

// Complete here, so that the unique_ptr member S can be destroyed.
#include "statespace/state_eqns.h"

Blocks theBlocks;

Blocks::Blocks() = default;
Blocks::~Blocks() = default;

void Blocks::append(std::unique_ptr<Block> theBlock) {
  byName.emplace(theBlock->name, theBlock.get());
  list.push_back(std::move(theBlock));
}

Block* Blocks::find(const std::string& name) const {
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second;
}

void Blocks::clear() {
  // The state equations were made from these blocks and go with them.
  S.reset();
  byName.clear();
  list.clear();
}

void Blocks::removeLast() {
  const auto found = byName.find(list.back()->name);
  if (found != byName.end() && found->second == list.back().get()) byName.erase(found);
  list.pop_back();
}

int Blocks::numberOfBlocks(int knd) {
  int number = 0;
  for (const auto& theBlock : list) {
    if (theBlock->kind == knd) theBlock->index = number++;
  }
  return number;
}

int Blocks::numberOfStateVariables(std::ostream& out) const {
  int sum = 0;
  for (const auto& theBlock : list) {
    if (theBlock->kind == kFunctionKind && theBlock->p)
      sum += theBlock->p->getOrder(denominator, out);
  }
  return sum;
}

bool Blocks::isComplete(std::ostream& out) {
  bool result = true;
  // Every block reports its own faults, so the walk does not stop early.
  for (const auto& theBlock : list) {
    if (!theBlock->isComplete(out)) result = false;
  }
  if (numberOfBlocks(kInputKind) == 0) {
    out << "//ERROR: System has no Input blocks" << std::endl;
    result = false;
  }
  if (numberOfBlocks(kOutputKind) == 0) {
    out << "//ERROR: System has no Output blocks" << std::endl;
    result = false;
  }
  return result;
}
