#include "diagram/block.h"

#include <iostream>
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

Block* Block::inputFrom(short inputNumber) const {
  switch (inputNumber) {
    case 1:
      return i1;
    case 2:
      return i2;
    case 3:
      return i3;
    default:
      std::cout << "error in Block::inputFrom" << std::endl;
      return nullptr;
  }
}

InputBlock::InputBlock(std::string n) : Block(std::move(n)) { kind = kInputKind; }

void InputBlock::show() const { std::cout << "InputBlock [" << name << "]" << std::endl; }

bool InputBlock::isComplete() const {
  if (toBlock) return true;
  std::cout << "//ERROR: Output of InputBlock [" << name << "] not connected" << std::endl;
  return false;
}

OutputBlock::OutputBlock(std::string n) : Block(std::move(n)) { kind = kOutputKind; }

void OutputBlock::show() const {
  std::cout << "OutputBlock [" << name << "] from: [" << nameOf(i1) << "]" << std::endl;
}

bool OutputBlock::isComplete() const {
  if (i1) return true;
  std::cout << "//ERROR: Input of OutputBlock [" << name << "] not connected" << std::endl;
  return false;
}

SummerBlock::SummerBlock(std::string n) : Block(std::move(n)) { kind = kSummerKind; }

void SummerBlock::show() const {
  std::cout << "SummerBlock [" << name << "]" << std::endl;
  const int signs[] = {sign1, sign2, sign3};
  for (short k = 1; k <= 3; ++k) {
    if (signs[k - 1] == 0) continue;
    std::cout << "   " << signChar(signs[k - 1]) << " from: [" << nameOf(inputFrom(k)) << "]"
              << std::endl;
  }
}

bool SummerBlock::isComplete() const {
  bool complete = true;
  if (!toBlock) {
    std::cout << "//ERROR: Output of SummerBlock [" << name << "] not connected" << std::endl;
    complete = false;
  }
  // An input whose sign is 0 is not in use; at least one must be.
  const int signs[] = {sign1, sign2, sign3};
  bool anyInput = false;
  for (short k = 1; k <= 3; ++k) {
    if (signs[k - 1] == 0) continue;
    if (inputFrom(k)) {
      anyInput = true;
    } else {
      std::cout << "//ERROR: Input " << k << " of SummerBlock [" << name << "] not connected"
                << std::endl;
      complete = false;
    }
  }
  return complete && anyInput;
}

FunctionBlock::FunctionBlock(std::string n) : Block(std::move(n)) { kind = kFunctionKind; }

void FunctionBlock::show() const {
  std::cout << "FunctionBlock [" << name << "] input from: [" << nameOf(i1) << "]" << std::endl;
  if (p) p->show();
}

bool FunctionBlock::isComplete() const {
  bool complete = true;
  if (!p || p->entries() == 0) {
    std::cout << "//ERROR: Functions not defined for [" << name << "]" << std::endl;
    complete = false;
  }
  if (!toBlock) {
    std::cout << "//ERROR: Output of FunctionBlock [" << name << "] not connected" << std::endl;
    complete = false;
  }
  if (!i1) {
    std::cout << "//ERROR: Input of FunctionBlock [" << name << "] not connected" << std::endl;
    complete = false;
  }
  return complete;
}

void showBlock(const Block* blk, void* /*d*/) { blk->show(); }
