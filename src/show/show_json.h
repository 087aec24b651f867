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
#include "show/loop_report.h"
#include "system/signal_names.h"
#include "system/state_space.h"

// The document on one line, without a line end.
std::string jsonDocument(const StateSpace& system, const SignalNames& names,
                         const Analysis& analysis, bool withChannels);

// The document of zorvante-show --loop X --json:
//   {"loop": {"block": X, "gain": k, "zeros": [[re, im], ...], "poles": ...,
//             "dc_gain": number or null,
//             "gain_margins": [{"w": rad/s, "gain": abs, "db": dB}, ...],
//             "smallest_gain_margin": one of them or null,
//             "phase_margins": [{"w": rad/s, "degrees": deg, "delay": s or null}, ...],
//             "smallest_phase_margin": one of them or null,
//             "closed_loop": {"stability": ..., "poles": [[re, im], ...]},
//             "peak_s": {"gain": abs, "db": dB, "w": rad/s or null for infinity} or null,
//             "peak_t": the same, "bandwidth": rad/s or null,
//             "disk_margin": {"alpha": a, "gain_low": g, "gain_high": g or null for
//                             infinity, "phase_degrees": deg, "w": where |S - T|
//                             peaks, rad/s, or null},
//             "whole": {"poles": [[re, im], ...], "stability": ...}}}
std::string loopJsonDocument(const LoopReport& report);
