// The document of zorvante-show --json, for scripts:
//   {"inputs": [...], "outputs": [...], "states": [...],
//    "sizes": {"a": [r, c], "b": ..., "c": ..., "d": ...},
//    "a": [[...], ...], "b": ..., "c": ..., "d": ...,
//    "poles": [[re, im], ...], "stability": "stable" | "marginal" | "unstable",
//    "channels": [{"output": NAME, "input": NAME, "gain": k, "zeros": [[re, im], ...],
//                  "poles": [[re, im], ...], "dc_gain": number or null}, ...]}
// "poles" are the eigenvalues of a; "channels" is there when the analysis has
// them. Matrices go row by row; every number reads back as the same double,
// and a number that is not finite is null.
#pragma once

#include <string>

#include "analysis/analysis.h"
#include "system/signal_names.h"
#include "system/state_space.h"

// The document on one line, without a line end.
std::string jsonDocument(const StateSpace& system, const SignalNames& names,
                         const Analysis& analysis, bool withChannels);
