// The phase a Bode diagram draws: continuous along the frequencies, and the
// same at a frequency whatever range the diagram spans. Unwrapping from the
// first sample would make the phase at 10 rad/s depend on where --freq
// starts; instead every diagram of a system takes its phases within 180
// degrees of one track that the system fixes.
//
// The track is the phase along a grid of frequencies that does not depend on
// the range asked for (plot_grids.h, phaseTrackFrequencies): it starts at
// the two lowest, far below every pole and zero, where each channel is
// K / (jw)^r, r integrators (negative for differentiators) read from the
// slope of the magnitude between them; there the phase is that of K, 0 or
// 180 degrees, less 90 for each integrator. From there it is unwrapped
// along the grid, each phase within 180 degrees of the one before; the grid
// is dense around every lightly damped root, where the phase turns fast.
// The channel's own response decides all of it, not its zero-pole-gain form,
// which would pass its own errors on.
#pragma once

#include <Eigen/Core>

// The track of every channel of `magnitudeDb` and `phaseDeg` (a column
// each, a row per frequency of `w`, ascending), in degrees; NaNs, where the
// phase is not known, stay NaN and are stepped over.
Eigen::MatrixXd phaseTrack(const Eigen::VectorXd& w, const Eigen::MatrixXd& magnitudeDb,
                           const Eigen::MatrixXd& phaseDeg);

// Each phase at w(k) moved by a multiple of 360 to within 180 degrees of
// the track at that frequency, the track taken linearly between its
// frequencies (on a log axis) and as its first or last finite value beyond
// them; NaNs stay NaN.
void alignPhase(Eigen::Ref<Eigen::VectorXd> phaseDeg, const Eigen::VectorXd& w,
                const Eigen::VectorXd& trackW, const Eigen::VectorXd& trackDeg);
