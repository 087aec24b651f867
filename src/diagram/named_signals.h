// The names of a system's signals: its inputs (the columns of b and d), its
// outputs (the rows of c and d) and its states (the rows of a and b, the
// columns of a and c). The converter writes them into the MAT-file when
// asked; the tools label what they show with them.
#pragma once

#include <string>
#include <vector>

#include "diagram/blocks.h"

struct SignalNames {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> states;
};

// The names a parsed diagram gives the system zorvante makes of it: the INPUT
// and OUTPUT blocks in the order of their statements (the order of b's
// columns and c's rows), and for every FUNCTION block in statement order its
// states BLOCK.x1, BLOCK.x2, ..., as many as its denominator has degrees.
SignalNames diagramNames(const Blocks& blocks);
