// zorvante-show --modes: every mode of the system (modes.h) with where it
// can be steered from and seen at, the order of a minimal realisation, and
// each mode it would drop named by the block whose pole it is and the block
// whose zero cancels it, as text and as JSON for scripts:
//   {"modes": {"order": n, "minimal_order": r,
//              "eigenvalues": [{"value": [re, im], "multiplicity": m,
//                               "controllable": [{"input": NAME, "reach": "yes" | "no" |
//                                                 "uncertain"}, ...],
//                               "observable": [{"output": NAME, "reach": ...}, ...],
//                               "dropped": copies, "pole_of": BLOCK or null,
//                               "states": [NAME, ...], "cancelled_by": [BLOCK, ...]}, ...],
//              "dropped": [sentence, ...]}}
// Nothing is dropped from any file: this only reports.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/modes.h"
#include "diagram/blocks.h"
#include "system/signal_names.h"

// A mode with the names that go with it.
struct NamedMode {
  Mode mode;
  // The states that carry it most (participation 0.1 or more).
  std::vector<std::string> states;
  // The block whose pole it is: of the diagram's FUNCTION blocks with a
  // pole there, the one whose states carry it most; else the block of the
  // state that carries it most, when the states are named BLOCK.xK after a
  // diagram; empty otherwise.
  std::string poleOf;
  // The diagram's FUNCTION blocks with a zero at the mode.
  std::vector<std::string> cancelledBy;
};

struct ModesReport {
  int order = 0, minimalOrder = 0;
  std::vector<NamedMode> modes;
  SignalNames names;
};

// `blocks` is the diagram the names came from, or null.
ModesReport modesReport(const Modes& modes, const SignalNames& names, const Blocks* blocks);

// "mode -1 (pole of G, cancelled by the zero of C) cannot be steered from R",
// one for each mode a minimal realisation drops (a complex pair once).
std::vector<std::string> droppedSentences(const ModesReport& report, int digits);

void writeModesReport(std::ostream& out, const ModesReport& report, int digits);

nlohmann::ordered_json modesJson(const ModesReport& report);
