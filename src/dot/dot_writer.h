// Draws a parsed block diagram as a Graphviz DOT graph: INPUT and OUTPUT
// blocks as plain signal names, summers as circles with the sign of each
// input inside, beside the point where its arrow ends, FUNCTION blocks as
// boxes showing their transfer function factor by factor.
#pragma once

#include <ostream>

#include "diagram/blocks.h"

// The widest line of a FUNCTION block's label, in characters.
constexpr size_t kLabelWidth = 36;

// Writes the graph of `blocks`, in list order, to `out`. Messages about the
// factors (a quadratic factor the converter skips) go to `notes`, so that
// they cannot end up inside the graph.
void writeDot(std::ostream& out, const Blocks& blocks, std::ostream& notes);
