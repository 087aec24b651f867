// The names the tools give a system's signals when neither a diagram nor the
// MAT-file gives them, and the check that names fit a system.
#pragma once

#include <string>
#include <vector>

#include "diagram/named_signals.h"
#include "support/result.h"
#include "system/state_space.h"
#include "system/system_file.h"

// u1, u2, ... for the inputs, y1, ... for the outputs and x1, ... for the states.
SignalNames defaultNames(const StateSpace& system);

// Whether `names` has as many inputs, outputs and states as `system`; fails
// with a message naming both sides, e.g. "servo.dia gives 2 states, 1 input
// and 1 output, but servo.mat holds 3 states, 1 input and 1 output".
Status namesFit(const SignalNames& names, const std::string& namesSource, const StateSpace& system,
                const std::string& systemSource);

// The names a MAT-file gives the signals of its system: the text matrices
// inputs, outputs and states that zorvante writes with --names (or a user
// adds), one name a row, the blanks that pad a row dropped. Each of the three
// is taken on its own; one that is not a text matrix with a row for every
// input, output or state, or that holds a blank row, a control character, a
// comma or a double quote (a plot's columns are named by them), gives the
// default names instead, with a note in `notes` such as "states holds 2
// names, but the system has 3 states; not used".
SignalNames fileNames(const std::vector<MatVariable>& variables, const StateSpace& system,
                      std::vector<std::string>& notes);
