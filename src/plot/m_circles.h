// The M-circles of a Nichols chart: the curves of constant closed-loop gain
// |T| = |L / (1 + L)| in the plane of the open-loop phase (degrees) and
// gain (dB). Each is the image of T = M exp(j psi), L = T / (1 - T), psi
// once around; its phase unwrapped along psi, and drawn again 360 degrees
// apart across the chart.
#pragma once

#include <vector>

struct NicholsPoint {
  double phase = 0.0;  // degrees
  double db = 0.0;
};

// One M-circle: its pieces, each a continuous line.
struct MCircle {
  double db = 0.0;  // 20 log10 M
  std::vector<std::vector<NicholsPoint>> pieces;
};

// The closed-loop gains a chart draws them for, in dB.
const std::vector<double>& mCircleLevels();

// The M-circle of `db` over the phases from `low` to `high` (degrees),
// copies 360 degrees apart as many as reach into them; points whose gain
// is beyond `dbLimit` in size are left out, breaking the piece.
MCircle mCircle(double db, double low, double high, double dbLimit);
