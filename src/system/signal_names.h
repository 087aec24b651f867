// The names of a system's signals: its inputs (the columns of b and d), its
// outputs (the rows of c and d) and its states (the rows of a and b, the
// columns of a and c).
#pragma once

#include <string>
#include <vector>

#include "diagram/blocks.h"
#include "support/result.h"
#include "system/state_space.h"

struct SignalNames {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> states;
};

// u1, u2, ... for the inputs, y1, ... for the outputs and x1, ... for the states.
SignalNames defaultNames(const StateSpace& system);

// The names a parsed diagram gives the system zorvante makes of it: the INPUT
// and OUTPUT blocks in the order of their statements, and for every FUNCTION
// block in statement order its states BLOCK.x1, BLOCK.x2, ..., as many as its
// denominator has degrees.
SignalNames diagramNames(const Blocks& blocks);

// Whether `names` has as many inputs, outputs and states as `system`; fails
// with a message naming both sides, e.g. "servo.dia gives 2 states, 1 input
// and 1 output, but servo.mat holds 3 states, 1 input and 1 output".
Status namesFit(const SignalNames& names, const std::string& namesSource, const StateSpace& system,
                const std::string& systemSource);
