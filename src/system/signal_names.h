// The names the tools give a system's signals when neither a diagram nor the
// MAT-file gives them, and the check that names fit a system.
#pragma once

#include <string>
#include <vector>

#include "diagram/named_signals.h"
#include "support/result.h"
#include "system/state_space.h"

// u1, u2, ... for the inputs, y1, ... for the outputs and x1, ... for the states.
SignalNames defaultNames(const StateSpace& system);

// Whether `names` has as many inputs, outputs and states as `system`; fails
// with a message naming both sides, e.g. "servo.dia gives 2 states, 1 input
// and 1 output, but servo.mat holds 3 states, 1 input and 1 output".
Status namesFit(const SignalNames& names, const std::string& namesSource, const StateSpace& system,
                const std::string& systemSource);
