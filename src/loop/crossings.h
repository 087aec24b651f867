// Where the response G(jw) of a one-input one-output system crosses a circle
// |G| = level or the real axis, w > 0: every crossing, found as the positive
// real roots x = w^2 of a polynomial built from G's zero-pole-gain form, then
// each bracketed and bisected on the exact frequency response.
#pragma once

#include <complex>
#include <vector>

#include "analysis/zpk.h"
#include "support/result.h"
#include "system/state_space.h"

// G's numerator or denominator on the imaginary axis, s = jw, split by the
// parity of the powers of s: P(jw) = even(w^2) + j w odd(w^2), ascending
// coefficients in x = w^2.
struct AxisPolynomial {
  std::vector<long double> even;
  std::vector<long double> odd;
};

// k (s - roots[0]) (s - roots[1]) ... at s = jw.
AxisPolynomial axisPolynomial(long double k, const std::vector<std::complex<double>>& roots);

// The positive real roots of the polynomial (ascending coefficients), each
// root that could be real within the rounding of its computation: the
// candidates that the bisection then accepts or drops.
std::vector<double> positiveRootCandidates(const std::vector<long double>& coefficients);

// Every w > 0 where |G(jw)| = level, by increasing w. `zpk` is `g`'s form.
std::vector<double> magnitudeCrossings(const StateSpace& g, const Zpk& zpk, double level);

// Every w > 0 where G(jw) crosses the real axis (Im G = 0), by increasing w,
// the poles and zeros on the imaginary axis left out. Fails when G is real at every w.
Result<std::vector<double>> realAxisCrossings(const StateSpace& g, const Zpk& zpk);

// Every w > 0 where |G(jw)| could have a local peak or trough: the positive
// real roots of d|G|^2/dx, candidates as positiveRootCandidates gives them.
std::vector<double> stationaryCandidates(const Zpk& zpk);

// G(jw) from the exact frequency response.
std::complex<double> responseAt(const StateSpace& g, double w);
