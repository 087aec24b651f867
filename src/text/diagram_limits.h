// How large a diagram may be. The limits of the original machine hold unless
// the user lifts them (zorvante --no-limits); the 16 MiB of a whole diagram
// (text/diagram_input.h) hold either way.
#pragma once

#include <cstddef>
#include <limits>

struct DiagramLimits {
  // A limit lifted.
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();

  size_t lineLength;    // characters of text a line may hold, its line end not counted
  size_t blocks;        // blocks a diagram may declare
  size_t summerInputs;  // signed inputs of one SUMMER statement
  size_t factors;       // factor lines of one FUNCTION block
  size_t coefficients;  // coefficients of one NUMPOLY or DENPOLY line

  // 130 characters, 8 blocks, 3 summer inputs, 10 factors, 10 coefficients.
  static DiagramLimits original();
  // No limit but the diagram's size.
  static DiagramLimits none();
  // none() when the user asked for no limits (--no-limits), else original().
  static DiagramLimits choose(bool noLimits);
};
