// The transfer functions of a system in zero-pole-gain form, one per channel
// (output i, input j), minimal: the poles and zeros that cancel are gone.
// Computed on the balanced system: the poles as eigenvalues of the channel's
// part of a, the zeros as those of its zero dynamics, each with its error
// bound from LAPACK's condition numbers.
#pragma once

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "support/result.h"
#include "system/state_space.h"

// gain * (s - zeros[0]) (s - zeros[1]) ... / ((s - poles[0]) (s - poles[1]) ...).
// Complex zeros and poles come in conjugate pairs, next to each other.
struct Zpk {
  double gain = 0.0;
  std::vector<std::complex<double>> zeros;
  std::vector<std::complex<double>> poles;

  std::complex<double> at(std::complex<double> s) const;
};

// Bounds on the rounding error of each zero and pole of a Zpk, in its order.
struct RootErrors {
  std::vector<double> zeros;
  std::vector<double> poles;
};

// The value at s = 0; infinite when a pole lies at 0 exactly.
double dcGain(const Zpk& channel);

struct ZpkMatrix {
  int outputs = 0;
  int inputs = 0;
  // Input by input, and within an input output by output: channel (i, j) at
  // i + j*outputs.
  std::vector<Zpk> channels;
  // Beside each channel, in the order of its roots before `shown` had them.
  std::vector<RootErrors> errors;
  // Beside each channel: empty, or why its form cannot be vouched for (it
  // departs from the channel's response somewhere over its dynamics).
  std::vector<std::string> departures;

  const Zpk& channel(int output, int input) const { return channels[output + input * outputs]; }
  const RootErrors& errorsOf(int output, int input) const {
    return errors[output + input * outputs];
  }
};

// Every channel of `system`, whose sizes must fit together and whose values
// are finite. For channel (i, j):
//  - the states input j cannot reach or output i cannot see along elements
//    that are not 0 exactly go (a diagram makes many such exact zeros);
//  - a feedthrough d(i, j) below n eps of the channel's scale counts as 0;
//  - the relative degree r and the gain are the first Markov parameter,
//    d(i, j) or c_i a^(r-1) b_j, that is not 0 within its own rounding and
//    shapes the channel below s = j|a|;
//  - the poles are the eigenvalues of the channel's part of a, the zeros the
//    eigenvalues of its zero dynamics (n - r of them), each with the error
//    eigenvaluesWithErrors gives it;
//  - a zero and a pole within the sum of their errors cancel;
//  - every simple zero and pole is polished by Newton's method on G and 1/G
//    (the LU of the balanced system resolves them to their last digits);
//  - the form, as `shown` leaves it (the roots within their errors of one
//    another or of 0 made one, say), is checked against the channel's
//    response at 40 frequencies spanning its roots; where it departs by more
//    than 1e-6 of it, the channel's departure says where and by how much
//    (the companion form of 50 real poles scatters its eigenvalues by 1e3,
//    and a form that merges them is off by 1e64).
// Fails when LAPACK finds no eigenvalues.
using ShownForm = std::function<void(Zpk&, const RootErrors&)>;
Result<ZpkMatrix> minimalZpk(const StateSpace& system, const ShownForm& shown = {});
