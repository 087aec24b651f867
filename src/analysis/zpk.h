// The transfer functions of a system in zero-pole-gain form, one per channel
// (output i, input j), minimal: the poles and zeros that cancel are gone.
// Computed by SLICOT's TB04CD.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "support/result.h"
#include "system/state_space.h"

// gain * (s - zeros[0]) (s - zeros[1]) ... / ((s - poles[0]) (s - poles[1]) ...).
// Complex zeros and poles come in conjugate pairs.
struct Zpk {
  double gain = 0.0;
  std::vector<std::complex<double>> zeros;
  std::vector<std::complex<double>> poles;

  std::complex<double> at(std::complex<double> s) const;
};

// The value at s = 0; infinite when a pole lies at 0 exactly.
double dcGain(const Zpk& channel);

struct ZpkMatrix {
  int outputs = 0;
  int inputs = 0;
  // Input by input, and within an input output by output: channel (i, j) at
  // i + j*outputs.
  std::vector<Zpk> channels;

  const Zpk& channel(int output, int input) const { return channels[output + input * outputs]; }
};

// Every channel of `system`, whose sizes must fit together. What cancels is
// decided on the balanced system with its columns of b and rows of c scaled
// to length 1, at 1000 n eps |a|; a feedthrough d(i, j) below the rounding
// error of c_i b_j counts as 0. Fails when SLICOT gives no result.
Result<ZpkMatrix> minimalZpk(const StateSpace& system);
