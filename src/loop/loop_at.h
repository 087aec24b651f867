// The loop of a diagram opened at one of its blocks X: every block that reads
// X reads a new input u_X instead, X's output becomes a new output y_X, every
// INPUT is held at zero, and the converter's own interconnection solves the
// broken diagram. The loop transfer is L_X = -T_X, T_X from u_X to y_X (the
// negative-feedback convention: for SUMMER S + R - P and FUNCTION P S, L_P is
// P's own transfer function).
#pragma once

#include <ostream>
#include <string>

#include "diagram/named_signals.h"
#include "statespace/realisation.h"
#include "support/result.h"
#include "system/state_space.h"
#include "text/diagram_limits.h"

struct LoopRequest {
  std::string block;    // X, a FUNCTION or SUMMER block of the diagram
  std::string diagram;  // its file, "-" for standard input
  DiagramLimits limits = DiagramLimits::original();
  // How the FUNCTION blocks become state equations, as zorvante --realisation.
  Realisation realisation = Realisation::kCompanion;
};

struct LoopAt {
  std::string block;
  // L_X, one input and one output.
  StateSpace loop;
  // The whole diagram closed as written, from its INPUTs to its OUTPUTs.
  StateSpace whole;
  // The names the diagram gives whole's signals.
  SignalNames names;
};

// Loads the diagram (its parser's messages go to `messages`) and opens it at
// the block. Fails, saying why, for a diagram that cannot be loaded or
// solved, a block that is not in it, an INPUT or OUTPUT block, or a block on
// no loop (L_X = 0). theBlocks holds the user's diagram afterwards, as
// parsed.
Result<LoopAt> loopAt(const LoopRequest& request, std::ostream& messages);
