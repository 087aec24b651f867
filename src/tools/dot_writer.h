// Draws a parsed block diagram as a Graphviz DOT graph: INPUT and OUTPUT
// blocks as bare names, summers as circles with the sign of each input on its
// arrow, FUNCTION blocks as boxes showing numerator over denominator.
#pragma once

#include <ostream>
#include <string>

#include "diagram/blocks.h"
#include "transfer/polynomial.h"

// The polynomial (ascending coefficients) highest power first, as Graphviz
// HTML-label text: "2s<sup>2</sup> + 3s + 1"; "0" when every coefficient is 0.
std::string polynomialLabel(const Polynomial& p);

// Writes the graph of `blocks`, in list order, to `out`. Messages that the
// transfer functions print while they are multiplied out go to `notes`, so
// that they cannot end up inside the graph.
void writeDot(std::ostream& out, const Blocks& blocks, std::ostream& notes);
