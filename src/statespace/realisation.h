// How each FUNCTION block becomes state equations.
#pragma once

#include <string>

#include "support/result.h"

enum class Realisation {
  kCompanion,  // the multiplied-out polynomials in controllable canonical form
  kFactors,    // one well-scaled section per factor, in series (statespace/sections.h)
};

// The realisation a command line names: "companion" or "factors". Fails with
// a line naming the value and the ones there are.
Result<Realisation> realisationNamed(const std::string& name);
