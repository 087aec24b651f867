// Diagrams put together in memory, as the block parser would leave them in a
// block list, for diagrams larger than the parser takes.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diagram/blocks.h"
#include "transfer/factor.h"
#include "transfer/factors.h"

namespace zorvante_testing {

// A summer input as written: its sign and the block it comes from.
struct SignedInput {
  int sign;
  std::string from;
};

// The statements of a diagram in their order; build() declares every block,
// then connects each by the names it was given, as the parser's two passes do.
class DiagramBuilder {
 public:
  void input(const std::string& name) { statements.push_back({kInputKind, name, {}, {}}); }
  void output(const std::string& name, const std::string& from) {
    statements.push_back({kOutputKind, name, {{1, from}}, {}});
  }
  // Up to three inputs, as a SUMMER statement takes.
  void summer(const std::string& name, std::vector<SignedInput> inputs) {
    statements.push_back({kSummerKind, name, std::move(inputs), {}});
  }
  void function(const std::string& name, const std::string& from, std::vector<Factor> factors) {
    statements.push_back({kFunctionKind, name, {{1, from}}, std::move(factors)});
  }

  // Replaces the blocks of `blocks` by the diagram's; false, with the blocks
  // cleared, when a name is unknown or a summer has more than three inputs.
  bool build(Blocks& blocks) const {
    blocks.clear();
    return appendTo(blocks);
  }

  // Appends the diagram's blocks after those of `blocks`, whose names its
  // statements may use as well; false, with the blocks cleared, as build().
  bool appendTo(Blocks& blocks) const {
    std::map<std::string, Block*> byName;
    for (const auto& block : blocks) byName.emplace(block->name, block.get());
    std::vector<Block*> added;
    for (const Statement& s : statements) {
      std::unique_ptr<Block> block = make(s.kind, s.name);
      byName[s.name] = block.get();
      added.push_back(block.get());
      blocks.append(std::move(block));
    }
    for (size_t k = 0; k < added.size(); ++k) {
      if (!connect(*added[k], statements[k], byName)) {
        blocks.clear();
        return false;
      }
    }
    return true;
  }

  size_t size() const { return statements.size(); }

 private:
  struct Statement {
    int kind;
    std::string name;
    std::vector<SignedInput> inputs;
    std::vector<Factor> factors;
  };

  static std::unique_ptr<Block> make(int kind, const std::string& name) {
    switch (kind) {
      case kInputKind:
        return std::make_unique<InputBlock>(name);
      case kOutputKind:
        return std::make_unique<OutputBlock>(name);
      case kSummerKind:
        return std::make_unique<SummerBlock>(name);
      default:
        return std::make_unique<FunctionBlock>(name);
    }
  }

  static bool connect(Block& block, const Statement& s,
                      const std::map<std::string, Block*>& byName) {
    if (s.inputs.size() > 3) return false;
    int* const signs[] = {&block.sign1, &block.sign2, &block.sign3};
    Block** const inputs[] = {&block.i1, &block.i2, &block.i3};
    for (size_t k = 0; k < s.inputs.size(); ++k) {
      const auto from = byName.find(s.inputs[k].from);
      if (from == byName.end()) return false;
      if (s.kind == kSummerKind) *signs[k] = s.inputs[k].sign;
      *inputs[k] = from->second;
      from->second->toBlock = &block;
    }
    if (s.kind != kFunctionKind) return true;
    block.p = std::make_unique<Factors>();
    std::ostringstream refused;
    for (const Factor& f : s.factors) {
      if (!block.p->add(f, refused)) return false;
    }
    return true;
  }

  std::vector<Statement> statements;
};

// What the blocks of a summer chain are.
struct ChainShape {
  bool feedthrough = false;  // k*(1 + s/2)/(1 + s/p) instead of k/(s + p)
  bool secondOrder = false;  // a lightly damped pair of poles besides
};

// For k = 1 .. pairs the summer Sk = P(k-1) - Pk (P0 the block `from`) and
// the FUNCTION block Pk fed by it, then the OUTPUT block `output` of the
// last: every summer closes a loop around its own block. The poles differ
// from block to block; `prefix` goes before every name.
inline void addSummerChain(DiagramBuilder& d, int pairs, std::string from,
                           const std::string& output, ChainShape shape = {},
                           const std::string& prefix = "") {
  for (int k = 1; k <= pairs; ++k) {
    const std::string summer = prefix + "S" + std::to_string(k);
    const std::string block = prefix + "P" + std::to_string(k);
    d.summer(summer, {{1, from}, {-1, block}});
    const double pole = 1.0 + 0.5 * (k % 7);
    // A loop gain far above 1 keeps each closed stage near 1, so that the
    // output of a thousand stages stays of a size to compare.
    std::vector<Factor> factors{Factor(kConstant, {1000.0 + k % 3})};
    if (shape.feedthrough) {
      factors.push_back(Factor(kNumTau, {0.5}));
      factors.push_back(Factor(kDenTau, {1.0 / pole}));
    } else {
      factors.push_back(Factor(kPole, {-pole, 0.0}));
    }
    if (shape.secondOrder) factors.push_back(Factor(kDenQuad, {0.2, 2.0 + 0.1 * (k % 5)}));
    d.function(block, summer, factors);
    from = block;
  }
  d.output(output, from);
}

// The input R, a summer chain from it and its output Y: 2 * pairs + 2 blocks.
inline DiagramBuilder summerChain(int pairs, ChainShape shape = {}) {
  DiagramBuilder d;
  d.input("R");
  addSummerChain(d, pairs, "R", "Y", shape);
  return d;
}

// A web of every kind of connection: inputs R1 to R3; for k = 1 .. functions
// a summer Sk taking -Fk (a loop), one to two signals from anywhere (inputs,
// FUNCTION blocks before or after, summers before it that no summer feeds)
// and the FUNCTION block Fk fed by Sk; every tenth k a FUNCTION block Gk fed
// straight by R3 into Sk; outputs from the last block, a summer, an input and
// the first block. The blocks are first order, first order with
// feedthrough, second order and pure gains in turn; the feedthroughs are
// small, so that no loop of them comes near singular. The same seed gives
// the same web.
inline DiagramBuilder blockWeb(int functions, unsigned seed) {
  unsigned state = seed;
  // A small linear congruential generator: the same web on every platform.
  auto next = [&state](int below) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<unsigned>(below));
  };
  auto F = [](int k) { return "F" + std::to_string(k); };
  auto S = [](int k) { return "S" + std::to_string(k); };
  DiagramBuilder d;
  for (const char* r : {"R1", "R2", "R3"}) d.input(r);
  std::vector<bool> fedBySummer(functions + 1, false);
  for (int k = 1; k <= functions; ++k) {
    std::vector<SignedInput> inputs{{-1, F(k)}};
    // Room for Gk among the three inputs.
    const int others = k % 10 == 0 ? 1 : 1 + next(2);
    for (int i = 0; i < others; ++i) {
      const int sign = next(2) ? 1 : -1;
      const int pick = next(10);
      if (k == 1 && i == 0) {
        inputs.push_back({1, "R1"});
      } else if (pick == 0) {
        inputs.push_back({sign, next(2) ? "R1" : "R2"});
      } else if (pick == 1 && k > 1) {
        const int j = 1 + next(k - 1);
        if (fedBySummer[j]) continue;
        inputs.push_back({sign, S(j)});
        fedBySummer[k] = true;
      } else {
        inputs.push_back({sign, F(1 + next(functions))});
      }
    }
    if (k % 10 == 0) {
      const std::string g = "G" + std::to_string(k);
      d.function(g, "R3", {Factor(kConstant, {0.1}), Factor(kPole, {-2.0, 0.0})});
      inputs.push_back({1, g});
    }
    d.summer(S(k), inputs);
    const double p = 1.0 + 0.5 * (k % 7);
    switch (k % 4) {
      case 0:
        d.function(F(k), S(k), {Factor(kConstant, {3.0}), Factor(kPole, {-p, 0.0})});
        break;
      case 1:
        d.function(F(k), S(k),
                   {Factor(kConstant, {0.05}), Factor(kNumTau, {0.5}), Factor(kDenTau, {1.0 / p})});
        break;
      case 2:
        d.function(F(k), S(k), {Factor(kConstant, {4.0}), Factor(kDenQuad, {0.3, p})});
        break;
      default:
        d.function(F(k), S(k), {Factor(kConstant, {0.1})});
        break;
    }
  }
  d.output("Y1", F(functions));
  d.output("Y2", S((functions + 1) / 2));
  d.output("Y3", "R2");
  d.output("Y4", F(1));
  return d;
}

}  // namespace zorvante_testing
