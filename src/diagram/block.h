// The blocks of a diagram: system inputs, system outputs, summing junctions
// and transfer functions.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "transfer/factors.h"

// Kind codes. They differ from the order of the block keywords.
enum BlockKind : int {
  kFunctionKind = 0,
  kSummerKind = 1,
  kInputKind = 2,
  kOutputKind = 3,
};

class Block;

// One input of a summer: its sign, +1 or -1 (0 for an input not in use), and
// the block that feeds it.
struct SummerInput {
  int sign = 0;
  Block* from = nullptr;
};

class Block {
 public:
  // A block of no kind; also the key for a lookup by name.
  explicit Block(std::string n);
  virtual ~Block() = default;

  // Diagnostic printout; a bare Block prints nothing.
  virtual void show(std::ostream& /*out*/) const {}
  // True when completely connected; otherwise prints why on `out` and yields
  // false.
  virtual bool isComplete(std::ostream& /*out*/) const { return false; }

  std::string getName() const { return name; }
  // '+' for 1, '-' for -1, a blank for anything else.
  static char signChar(int theSign);
  // i1, i2 or i3 for 1, 2 or 3, a summer's further inputs after them; null,
  // with a message on `out`, for others.
  Block* inputFrom(size_t inputNumber, std::ostream& out) const;
  // A summer's inputs in order, numbered from 1: the three of sign1 to sign3
  // (those not in use too), then moreInputs.
  std::vector<SummerInput> summerInputs() const;
  // Blocks are equal when their names are, case counting.
  bool operator==(const Block& blk) const { return name == blk.name; }

  std::string name;
  int kind = -1;
  Block* i1 = nullptr;       // feeds input 1: FUNCTION, OUTPUT, SUMMER
  Block* i2 = nullptr;       // SUMMER only
  Block* i3 = nullptr;       // SUMMER only
  Block* toBlock = nullptr;  // the block fed, the last one connected
  int sign1 = 0;             // summer input signs: +1, -1, or 0 for an input not in use
  int sign2 = 0;
  int sign3 = 0;
  std::vector<SummerInput> moreInputs;  // SUMMER: the fourth input on, with no limits
  std::unique_ptr<Factors> p;           // FUNCTION: the transfer function
  int index = 0;    // ordinal among the blocks of its kind, set by Blocks::numberOfBlocks
  int n_index = 0;  // FUNCTION: first state variable, set during generation
};

class InputBlock : public Block {
 public:
  explicit InputBlock(std::string n);
  void show(std::ostream& out) const override;
  bool isComplete(std::ostream& out) const override;
};

class OutputBlock : public Block {
 public:
  explicit OutputBlock(std::string n);
  void show(std::ostream& out) const override;
  bool isComplete(std::ostream& out) const override;
};

class SummerBlock : public Block {
 public:
  explicit SummerBlock(std::string n);
  void show(std::ostream& out) const override;
  bool isComplete(std::ostream& out) const override;
};

class FunctionBlock : public Block {
 public:
  explicit FunctionBlock(std::string n);
  void show(std::ostream& out) const override;
  bool isComplete(std::ostream& out) const override;
};

// Calls show on one block, in the shape of an action applied to every element
// of a list; `d` is the std::ostream to print on.
void showBlock(const Block* blk, void* d);
