// The phase a Bode diagram draws: continuous along the frequencies, and the
// same at a frequency whatever range the diagram spans. Unwrapping from the
// first sample would make the phase at 10 rad/s depend on where --freq
// starts; instead each sample's phase is taken within 180 degrees of a
// reference that the channel's zero-pole-gain form fixes.
//
// The reference is the sum of the phases of its factors: 180 degrees for a
// negative gain, and for each zero z (less for each pole) the angle of
// jw - z, followed continuously from w -> 0, where it starts within
// (-180, 180] degrees. At low frequency it so starts from what the
// integrators, differentiators and right-half-plane roots give, -90 degrees
// for each integrator, and along w it turns by +-90 degrees for each real
// root and +-180 for a complex pair. A root on the imaginary axis at jw0
// turns it by 180 degrees at w0, as one just left of the axis would, in a
// jump; that is the one place where it is not continuous. A real part
// below 1e-6 of the root's size counts as on the axis, so that the rounding
// of a root on it does not decide which way the phase turns.
#pragma once

#include <Eigen/Core>

#include "analysis/zpk.h"

// The reference phase of `channel` at the frequency w >= 0, in degrees.
double referencePhase(const Zpk& channel, double w);

// Each phase (degrees) moved by a multiple of 360 to within 180 degrees of
// the reference at its frequency w(k); NaNs stay NaN.
void alignPhase(Eigen::Ref<Eigen::VectorXd> phaseDeg, const Eigen::VectorXd& w, const Zpk& channel);
