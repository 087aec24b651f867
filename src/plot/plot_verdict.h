// The line under a picture's title that says whether the system is stable
// and why: "unstable: pole at +0.05", "marginally stable: poles at ±2j",
// "stable: slowest pole at -0.5". The verdict is src/analysis's; this only
// puts it in words.
#pragma once

#include <string>

#include "analysis/analysis.h"

// The verdict on `analysis` (its eigenvalues tidied, as analyse gives them)
// and the pole that decides it: the one furthest right for an unstable or a
// stable system, those on the imaginary axis for a marginal one (at most
// three, a complex pair as one). A conjugate pair shows as "-1 ± 2j".
std::string verdictText(const Analysis& analysis);
