// The text of zorvante-show --tf: every channel's transfer function as a
// person writes it, e.g. "Y/R = 2 (s + 1) / ((s + 2) (s^2 + 2s + 5))", with
// its zeros, poles and DC gain, then the eigenvalues of a and the stability
// with the poles that decide it.
#pragma once

#include <complex>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/zpk.h"
#include "system/signal_names.h"

// The right-hand side: gain, then factors (s + 1), s, (s^2 + 2s + 5); equal
// factors as one power, (s + 1)^2. The roots must be sorted as tidyRoots
// leaves them.
std::string zpkText(const Zpk& zpk, int digits);

// One line per real root or complex pair: "-2", "-1 +/- 2j", and with
// `damping` "-1 +/- 2j   damping 0.447, natural frequency 2.24 rad/s".
std::vector<std::string> rootLines(const std::vector<std::complex<double>>& roots, int digits,
                                   bool damping);

// The whole report of an analysis made with its channels.
void writeTfReport(std::ostream& out, const Analysis& analysis, const SignalNames& names,
                   int digits);
