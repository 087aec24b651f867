// The root locus of a loop L: the closed loop's poles, the roots of
// 1 + k L(s) = 0, as the gain k runs from 0 to infinity. From L's state
// space a, b, c, d they are the eigenvalues of a - k b c / (1 + k d); where L
// is biproper and k = -1/d > 0 the interconnection is singular and a branch
// passes through infinity. The gains where the closed loop's stability can
// change, the axis crossings, are found by root-finding on L's exact
// response, not read off the grid of the branches.
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "analysis/zpk.h"
#include "support/result.h"
#include "system/state_space.h"

// A gain at which closed-loop poles lie at +/- jw (w = 0: one real pole at 0).
struct AxisCrossing {
  double gain = 0.0;
  double w = 0.0;
};

// Where two or more branches meet on the way: dk/ds = 0 with k = -1/L(s) > 0.
struct BreakPoint {
  double gain = 0.0;
  std::complex<double> s;
};

// An open interval of gains over which every closed-loop pole lies in the
// left half-plane; `high` infinite for no upper end.
struct GainInterval {
  double low = 0.0;
  double high = 0.0;
};

struct RootLocusFacts {
  Zpk zpk;                              // L, minimal: the open-loop poles (x) and zeros (o)
  std::optional<double> singularGain;   // -1/d where L is biproper and that is > 0
  std::vector<AxisCrossing> crossings;  // by increasing gain
  std::vector<GainInterval> stable;     // by increasing gain
  std::vector<BreakPoint> breaks;       // by increasing gain
  // Where the branches that go to infinity head: from `centroid` at these
  // angles (degrees), (2q + 1) 180 / (n - m) for a positive gain of L,
  // q 360 / (n - m) for a negative one (the 0-degree locus).
  double centroid = 0.0;
  std::vector<double> asymptoteDegrees;
  std::vector<std::complex<double>> atUnitGain;  // the poles at k = 1, the diagram as written
};

// The closed loop's poles at gain k, with their error bounds; nothing for
// the singular gain or when LAPACK fails.
struct LocusPole {
  std::complex<double> value;
  double error = 0.0;
};
std::optional<std::vector<LocusPole>> closedLoopPoles(const StateSpace& loop, double k);

// Every fact of L's locus. Fails, saying why, for a loop that is not 1x1,
// is 0, or cannot be analysed.
Result<RootLocusFacts> rootLocusFacts(const StateSpace& loop);

// The region of the s-plane worth showing: the open-loop poles and zeros,
// the crossings, break points, the centroid and the poles at k = 1.
struct LocusBox {
  double x0 = -1, x1 = 1, y0 = -1, y1 = 1;
};
LocusBox locusBox(const RootLocusFacts& facts);

// The branches over the gains from low to high: rows[i][j] the pole of
// branch j at gains[i], each branch continuous from row to row (a pole
// matched to the nearest of the row before). The grid refines itself
// wherever a pole moves more than a small part of `box`, so fast branches
// and break-aways are followed; it steps over the singular gain and holds
// the crossings', break points' and unit gains within the range exactly.
struct LocusBranches {
  std::vector<double> gains;
  std::vector<std::vector<std::complex<double>>> rows;
};
Result<LocusBranches> locusBranches(const StateSpace& loop, const RootLocusFacts& facts,
                                    const LocusBox& box, double low, double high);

// The default range of gains: 0 up to a thousand times the largest gain of
// note (crossings, break points, the singular gain, 1).
double defaultHighGain(const RootLocusFacts& facts);
