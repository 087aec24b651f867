// The spans a plot shows when none is asked for, from the system's poles and
// zeros. An eigenvalue solver gives a repeated pole at 0 spread by about the
// square root of the rounding error, so roots closer to 0 than 1e-6 of the
// largest root (or of 1 rad/s, if larger) count as at the origin, which has
// no time or frequency scale of its own.
#pragma once

#include <complex>
#include <utility>
#include <vector>

// The end of a step response's time axis, in seconds: about five time
// constants of the slowest pole when every pole is stable; three periods of
// the slowest undamped oscillation if that is longer; for an unstable system
// five time constants of the fastest growth. With no pole away from the
// origin, 10 s. Rounded up to 1, 2, 2.5, 3, 4, 5, 6 or 8 times a power of ten.
double defaultStepTime(const std::vector<std::complex<double>>& poles);

// The ends of a Bode diagram's frequency axis, in rad/s: two decades either
// side of the magnitudes of the poles and zeros, widened to whole decades.
// Zeros more than four decades beyond the poles' magnitudes (or 1 rad/s, with
// no pole away from the origin) are left out: a channel whose leading
// coefficients cancel gets such zeros from the rounding errors alone. With
// no root away from the origin, 0.01 ... 100 rad/s.
std::pair<double, double> defaultFrequencyRange(const std::vector<std::complex<double>>& poles,
                                                const std::vector<std::complex<double>>& zeros);
