// The ordered list of all blocks of the diagram, in the order of their
// statements, with the operations over the whole diagram.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagram/block.h"
#include "text/diagram_input.h"

class StateEqns;
struct SignalNames;

// What generateStateEquations came to.
enum class Generation {
  kNotGenerated,  // incomplete diagram or a block or file problem, reported
  kGenerated,     // the MAT-file is written
  kUnsolvable,    // the interconnection has no solution; nothing reported yet
};

class Blocks {
 public:
  // The most blocks a diagram may declare, unless the limits are lifted.
  static constexpr size_t kMaxBlocks = 8;

  Blocks();
  ~Blocks();

  // The list owns its blocks.
  void append(std::unique_ptr<Block> theBlock);
  size_t entries() const { return list.size(); }
  // The first block named `name`, case counting, or null.
  Block* find(const std::string& name) const;
  bool contains(const std::string& name) const { return find(name) != nullptr; }
  // Removes and destroys every block and the state equations.
  void clear();

  std::vector<std::unique_ptr<Block>>::const_iterator begin() const { return list.begin(); }
  std::vector<std::unique_ptr<Block>>::const_iterator end() const { return list.end(); }

  // Counts the blocks of kind `knd`, numbering them 0, 1, ... in list order.
  int numberOfBlocks(int knd);
  // Sum of the FUNCTION blocks' denominator degrees.
  int numberOfStateVariables(std::ostream& out) const;
  // Every block completely connected, and at least one INPUT and one OUTPUT;
  // otherwise the reasons go to `out`.
  bool isComplete(std::ostream& out);

  // The whole generation sequence, ending with the MAT-file; its messages go
  // to `out`. The file `diagram` (the diagram file, if on disk) is never
  // overwritten. With `names` the file also holds them as text matrices.
  Generation generateStateEquations(const std::string& MATFileName, std::ostream& out,
                                    const std::optional<FileIdentity>& diagram = std::nullopt,
                                    const SignalNames* names = nullptr);
  // The same sequence short of the file: kGenerated leaves the closed system
  // in S's Ap, Bp, Gp and Hp, for a tool that wants the system itself.
  Generation solveStateEquations(std::ostream& out);
  // Removes and destroys the last block, which no other block may still name.
  void removeLast();
  // The connection matrix (u; c; z) = K * (y; r; z), into the Nb + Nc + Ns
  // rows and Nb + Nr + Ns columns of K, stored column by column.
  void setKValues(double* K, std::ptrdiff_t Nb, std::ptrdiff_t Nr, std::ptrdiff_t Nc,
                  std::ptrdiff_t Ns) const;

  // The state equations of the last generation. Declared only, so that the
  // block list does not depend on the state-space model it is read into.
  std::unique_ptr<StateEqns> S;

 private:
  std::vector<std::unique_ptr<Block>> list;
  // The first block of each name, so that a diagram of many blocks is not
  // searched from its start for every name read.
  std::unordered_map<std::string, Block*> byName;
};

// The diagram of this run.
extern Blocks theBlocks;
