// The numbers of a pole-zero map: for the whole system the eigenvalues of a
// (every state's mode) and the invariant zeros, so that a mode an input
// cannot steer or an output cannot see shows as a zero on its pole; for a
// channel alone the poles and zeros of its transfer function, minimal, with
// the modes it does not have counted.
#pragma once

#include <complex>
#include <ostream>
#include <string>
#include <vector>

#include "plot/channel_choice.h"
#include "support/result.h"
#include "system/state_space.h"

struct PoleZeroPanel {
  std::string name;  // the channel "OUT/IN", or "" for the whole system
  std::vector<std::complex<double>> poles, zeros;
  int hiddenModes = 0;  // a channel's: the system's modes its transfer function lacks
};

// One panel for the whole system when `perChannel` is false, else one for
// each of choice.channels, in its order. Fails when LAPACK or SLICOT finds
// no eigenvalues or zeros.
Result<std::vector<PoleZeroPanel>> poleZeroPanels(const StateSpace& system,
                                                  const ChannelChoice& choice, bool perChannel);

// "panel,kind,re,im": a row for each pole and zero, kind "pole" or "zero",
// the panel "all" for the whole system; every number in 17 digits.
void writePoleZeroCsv(std::ostream& out, const std::vector<PoleZeroPanel>& panels);
