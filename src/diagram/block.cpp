/*
 * Prints blocks and judges whether they are fully wired, reading the pointers, signs and factors
 * that other code stores in them. The constructors set just the name and the kind. Both the
 * printing and the checking of a summer go through summerInputs, which joins the three fixed
 * inputs and moreInputs into one list.
 */
#include "diagram/block.h"

#include <utility>

namespace {

// Shown in place of the name of a block that is not connected.
const char* const kNotConnected = "<not connected>";

std::string nameOf(const Block* blk) { return blk ? blk->name : kNotConnected; }

}  // namespace

Block::Block(std::string n) : name(std::move(n)) {}

char Block::signChar(int theSign) {
  if (theSign == 1) return '+';
  if (theSign == -1) return '-';
  return ' ';
}

Block* Block::inputFrom(size_t inputNumber, std::ostream& out) const {
  switch (inputNumber) {
    case 1:
      return i1;
    case 2:
      return i2;
    case 3:
      return i3;
    default:
      // Input 4 is element 0: with two further inputs, 5 gives element 1 and 6 falls through to
      // the message. The test for more than 3 keeps 0 out of the unsigned subtraction, which would
      // wrap.
      if (inputNumber > 3 && inputNumber - 4 < moreInputs.size()) {
        return moreInputs[inputNumber - 4].from;
      }
      out << "error in Block::inputFrom" << std::endl;
      return nullptr;
  }
}

std::vector<SummerInput> Block::summerInputs() const {
  std::vector<SummerInput> inputs = {{sign1, i1}, {sign2, i2}, {sign3, i3}};
  inputs.insert(inputs.end(), moreInputs.begin(), moreInputs.end());
  return inputs;
}

InputBlock::InputBlock(std::string n) : Block(std::move(n)) { kind = kInputKind; }

void InputBlock::show(std::ostream& out) const {
  out << "InputBlock [" << name << "]" << std::endl;
}

bool InputBlock::isComplete(std::ostream& out) const {
  if (toBlock) return true;
  out << "//ERROR: Output of InputBlock [" << name << "] not connected" << std::endl;
  return false;
}

OutputBlock::OutputBlock(std::string n) : Block(std::move(n)) { kind = kOutputKind; }

void OutputBlock::show(std::ostream& out) const {
  out << "OutputBlock [" << name << "] from: [" << nameOf(i1) << "]" << std::endl;
}

bool OutputBlock::isComplete(std::ostream& out) const {
  if (i1) return true;
  out << "//ERROR: Input of OutputBlock [" << name << "] not connected" << std::endl;
  return false;
}

SummerBlock::SummerBlock(std::string n) : Block(std::move(n)) { kind = kSummerKind; }

void SummerBlock::show(std::ostream& out) const {
  out << "SummerBlock [" << name << "]" << std::endl;
  for (const SummerInput& input : summerInputs()) {
    // The sign alone decides whether an input counts; a pointer beside a sign of 0 is ignored.
    if (input.sign == 0) continue;
    out << "   " << signChar(input.sign) << " from: [" << nameOf(input.from) << "]" << std::endl;
  }
}

bool SummerBlock::isComplete(std::ostream& out) const {
  // A flag instead of an early return, so that one call reports the output and the inputs
  // together.
  bool complete = true;
  if (!toBlock) {
    out << "//ERROR: Output of SummerBlock [" << name << "] not connected" << std::endl;
    complete = false;
  }
  // An input whose sign is 0 is not in use; at least one must be.
  const std::vector<SummerInput> inputs = summerInputs();
  bool anyInput = false;
  // Counting from 1 gives the message the same numbers that inputFrom takes.
  for (size_t k = 1; k <= inputs.size(); ++k) {
    if (inputs[k - 1].sign == 0) continue;
    if (inputs[k - 1].from) {
      anyInput = true;
    } else {
      out << "//ERROR: Input " << k << " of SummerBlock [" << name << "] not connected"
          << std::endl;
      complete = false;
    }
  }
  return complete && anyInput;
}

FunctionBlock::FunctionBlock(std::string n) : Block(std::move(n)) { kind = kFunctionKind; }

void FunctionBlock::show(std::ostream& out) const {
  out << "FunctionBlock [" << name << "] input from: [" << nameOf(i1) << "]" << std::endl;
  if (p) p->show(out);
}

bool FunctionBlock::isComplete(std::ostream& out) const {
  bool complete = true;
  // A function with no factor lines has a p with 0 entries, so both tests are needed, the null
  // test first.
  if (!p || p->entries() == 0) {
    out << "//ERROR: Functions not defined for [" << name << "]" << std::endl;
    complete = false;
  }
  if (!toBlock) {
    out << "//ERROR: Output of FunctionBlock [" << name << "] not connected" << std::endl;
    complete = false;
  }
  if (!i1) {
    out << "//ERROR: Input of FunctionBlock [" << name << "] not connected" << std::endl;
    complete = false;
  }
  return complete;
}

// The caller must convert to std::ostream* before passing the pointer as void*, because the cast
// back cannot adjust the address of a derived stream.
void showBlock(const Block* blk, void* d) { blk->show(*static_cast<std::ostream*>(d)); }
