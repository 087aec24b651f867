// The peak of |G(jw)| over all w >= 0 of a one-input one-output system, the
// L-infinity norm from SLICOT's AB13DD, vouched for by the exact frequency
// response at the frequency AB13DD names.
#pragma once

#include "support/result.h"
#include "system/state_space.h"

struct PeakGain {
  double gain = 0.0;  // |G(jw)| at the peak
  double w = 0.0;     // rad/s; infinite when the peak is approached as w grows
};

// Fails, saying why, for a pole on the imaginary axis (an infinite peak),
// when AB13DD fails, or when the response at the peak's frequency disagrees
// with AB13DD's norm beyond 1e-6 of it, or a sample of the response on a
// grid over the poles lies above it.
Result<PeakGain> peakGain(const StateSpace& system);
