// What zorvante-show --rlocus --loop X says of the root locus of the loop
// at X, 1 + k L(s) = 0 for k from 0 to infinity: the gains for which the
// closed loop is stable, the gains and frequencies where branches cross the
// imaginary axis, the break points, the asymptotes, the singular gain of a
// biproper loop and the poles at k = 1.
#pragma once

#include <ostream>
#include <string>

#include "loop/root_locus.h"

struct RlocusReport {
  std::string block;
  RootLocusFacts facts;
};

void writeRlocusReport(std::ostream& out, const RlocusReport& report, int digits);

// The document of zorvante-show --rlocus --loop X --json, on one line:
//   {"rlocus": {"block": X, "gain": k of L, "zeros": [[re, im], ...], "poles": ...,
//               "stable": [{"low": k, "high": k or null for infinity}, ...],
//               "crossings": [{"gain": k, "w": rad/s}, ...],
//               "break_points": [{"gain": k, "s": [re, im]}, ...],
//               "singular_gain": k or null,
//               "asymptotes": {"centroid": s, "degrees": [...]},
//               "poles_at_unit_gain": [[re, im], ...]}}
std::string rlocusJsonDocument(const RlocusReport& report);
