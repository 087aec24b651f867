// The modes of a system: every eigenvalue of a with its multiplicity, from
// which inputs it can be steered and at which outputs it can be seen, and
// which of them a minimal realisation drops. Decided by SLICOT's staircase
// forms (staircase.h), one input or one output at a time: the eigenvalues
// of the staircase's trailing block are those out of reach.
#pragma once

#include <complex>
#include <vector>

#include "support/result.h"
#include "system/state_space.h"

// Reached, out of reach, or neither for certain: the routine's own
// tolerance (n^2 eps of the size of the balanced [a, b]) finds it in reach
// but one of sqrt(eps) does not.
enum class Reach { kYes, kNo, kUncertain };

struct Mode {
  std::complex<double> value;  // the eigenvalue, copies merged
  int multiplicity = 1;
  std::vector<Reach> fromInput;  // steerable from input j
  std::vector<Reach> atOutput;   // seen at output i
  // Of its copies, how many a minimal realisation drops.
  int dropped = 0;
  // How much each state takes part in it, |v_k| |w_k| for the right and
  // left eigenvectors v and w, the largest 1.
  std::vector<double> participation;
};

struct Modes {
  std::vector<Mode> modes;  // complex pairs side by side, the positive part first
  int minimalOrder = 0;     // TB01PD's; the states less every copy dropped
};

Result<Modes> systemModes(const StateSpace& system);
