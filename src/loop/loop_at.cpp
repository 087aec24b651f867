#include "loop/loop_at.h"

#include <memory>
#include <sstream>
#include <vector>

#include "diagram/blocks.h"
#include "diagram/named_signals.h"
#include "statespace/state_eqns.h"
#include "system/diagram_names.h"

namespace {

// Names the parser cannot give a block (a name is letters and digits), so
// that the new signals never clash with the user's.
const char* const kLoopInput = "(loop input)";
const char* const kLoopOutput = "(loop output)";

// The closed system S of the last solve.
StateSpace solvedSystem(const StateEqns& S) { return StateSpace{S.Ap, S.Bp, S.Gp, S.Hp}; }

// Solves theBlocks as they stand; its messages go to `messages`.
Result<StateSpace> solveBlocks(const std::string& diagram, std::ostream& messages,
                               Realisation realisation) {
  switch (theBlocks.solveStateEquations(messages, realisation)) {
    case Generation::kGenerated:
      return solvedSystem(*theBlocks.S);
    case Generation::kNotGenerated:
      break;
    case Generation::kUnsolvable:
      return Failure{diagram + ": the diagram's equations have no solution (an algebraic loop)"};
  }
  return Failure{diagram + ": the state equations could not be generated"};
}

// Every place where a block reads `from`, so that it can be pointed elsewhere
// and back.
std::vector<Block**> readersOf(Block* from) {
  std::vector<Block**> places;
  for (const auto& block : theBlocks) {
    for (Block** input : {&block->i1, &block->i2, &block->i3}) {
      if (*input == from) places.push_back(input);
    }
    for (SummerInput& more : block->moreInputs) {
      if (more.from == from) places.push_back(&more.from);
    }
  }
  return places;
}

// The block list broken at `x` for as long as it lives: the readers of x read
// the new INPUT, a new OUTPUT reads x; the user's diagram comes back after.
class BrokenLoop {
 public:
  explicit BrokenLoop(Block* x) : readers_(readersOf(x)) {
    auto input = std::make_unique<InputBlock>(kLoopInput);
    auto output = std::make_unique<OutputBlock>(kLoopOutput);
    for (Block** reader : readers_) *reader = input.get();
    output->i1 = x;
    // Only whether a block feeds one is asked of toBlock.
    input->toBlock = x->toBlock ? x->toBlock : output.get();
    x_ = x;
    xFed_ = x->toBlock;
    x->toBlock = output.get();
    theBlocks.append(std::move(input));
    theBlocks.append(std::move(output));
  }
  ~BrokenLoop() {
    theBlocks.removeLast();
    theBlocks.removeLast();
    for (Block** reader : readers_) *reader = x_;
    x_->toBlock = xFed_;
    // Solved from the broken list, which is gone.
    theBlocks.S.reset();
  }
  BrokenLoop(const BrokenLoop&) = delete;
  BrokenLoop& operator=(const BrokenLoop&) = delete;

 private:
  std::vector<Block**> readers_;
  Block* x_ = nullptr;
  Block* xFed_ = nullptr;
};

// L = -T, T from the last input to the last output of the broken system.
StateSpace loopOf(const StateSpace& broken) {
  const Eigen::Index in = broken.inputs() - 1, out = broken.outputs() - 1;
  return StateSpace{broken.a, broken.b.col(in), -broken.c.row(out), -broken.d.block(out, in, 1, 1)};
}

bool isZero(const StateSpace& loop) {
  if (loop.d(0, 0) != 0.0) return false;
  // The Markov parameters c a^k b, k < n, are all 0 exactly when L is.
  Eigen::VectorXd v = loop.b.col(0);
  for (int k = 0; k < loop.states(); ++k) {
    if ((loop.c * v)(0, 0) != 0.0) return false;
    v = loop.a * v;
  }
  return true;
}

}  // namespace

Result<LoopAt> loopAt(const LoopRequest& request, std::ostream& messages) {
  Status loaded = loadToolDiagram(request.diagram, messages, request.limits);
  if (!loaded.ok()) return loaded.failure();
  const std::string& diagram = request.diagram;
  Block* x = theBlocks.find(request.block);
  if (!x) return Failure{diagram + ": no block named " + request.block};
  if (x->kind == kInputKind || x->kind == kOutputKind) {
    return Failure{diagram + ": " + request.block +
                   " is an INPUT or OUTPUT block; a loop opens at a FUNCTION or SUMMER block"};
  }
  Result<StateSpace> whole = solveBlocks(diagram, messages, request.realisation);
  if (!whole.ok()) return whole.failure();
  LoopAt result{request.block, StateSpace{}, std::move(*whole), diagramNames(theBlocks)};

  Result<StateSpace> broken = [&]() {
    BrokenLoop open(x);
    // Whatever it says was said of the whole diagram already.
    std::ostringstream quiet;
    return solveBlocks(diagram, quiet, request.realisation);
  }();
  if (!broken.ok()) return Failure{broken.error() + " once opened at " + request.block};
  result.loop = loopOf(*broken);
  if (isZero(result.loop)) {
    return Failure{diagram + ": " + request.block + " is on no loop: its loop transfer is 0"};
  }
  return result;
}
