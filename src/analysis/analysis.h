// What zorvante-show reports about a system: the eigenvalues of a and the
// stability they give, and for every channel its minimal zero-pole-gain form
// and DC gain. Zeros, poles and eigenvalues are rounded to 0 in any part that
// lies within the root's own error bound, and sorted.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "analysis/stability.h"
#include "analysis/zpk.h"
#include "support/result.h"
#include "system/state_space.h"

struct Channel {
  int output = 0;
  int input = 0;
  Zpk zpk;
  double dcGain = 0.0;  // infinite for a pole at 0
};

struct Analysis {
  std::vector<std::complex<double>> eigenvalues;
  StabilityVerdict verdict;
  // With channels asked for: input by input, and within an input output by output.
  std::vector<Channel> channels;
};

// Analyses `system`, whose sizes must fit together; the channels only when
// `withChannels`. Fails, saying why, when the system cannot be analysed or a
// channel's zero-pole-gain form departs from its response.
Result<Analysis> analyse(const StateSpace& system, bool withChannels);

// The real or imaginary part of roots[k] set to 0 where it is no larger than
// errors[k] (a conjugate pair goes by the larger error of the two, and
// stays a pair or becomes two equal real roots); then sorted by distance
// from the origin, then by real part, a complex pair with the positive
// imaginary part first.
void tidyRoots(std::vector<std::complex<double>>& roots, const std::vector<double>& errors);
