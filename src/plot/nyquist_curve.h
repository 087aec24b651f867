// The Nyquist chart's curve: L(jw) for w from 0 to infinity, with small
// detours to the right of the poles on the imaginary axis. Near such a pole
// L is far too large to draw, so every value beyond a radius is drawn on
// the circle of that radius at its own angle; the detours, whose values are
// larger still, become arcs of that circle turning as L turns. Radially
// pulling the curve in so keeps every encirclement of -1, which lies within.
#pragma once

#include <Eigen/Core>
#include <complex>
#include <vector>

#include "analysis/zpk.h"

// A pole of L on the imaginary axis at j w (w >= 0) of `order`, where L is
// residue / (s - j w)^order near it.
struct AxisPole {
  double w = 0.0;
  int order = 0;
  double angle = 0.0;  // the residue's argument, radians
};

// The poles of `loop` on the imaginary axis, w >= 0, by increasing w: those
// within 1e-6 of their size of it, and those nearer 0 than 1e-6 of the
// largest root (or of 1) at 0; poles as near together as that as one.
std::vector<AxisPole> axisPoles(const Zpk& loop);

struct CurvePoint {
  double w = 0.0;  // rad/s; on a detour the pole's frequency
  std::complex<double> drawn;
  bool beyond = false;  // drawn on the circle, its value larger
  bool detour = false;
};

// The samples `values` at `w` (ascending, > 0) by increasing w, each
// beyond `radius` drawn on the circle, and before each pole of `poles` in
// the range (always before one at 0) its detour: s = j w0 + e exp(j t), t
// from -90 degrees (0 for w0 = 0) to 90, L turning clockwise by order times
// t's turn. Samples that are not finite, on a pole, are left out.
std::vector<CurvePoint> nyquistCurve(const Eigen::VectorXd& w,
                                     const std::vector<std::complex<double>>& values,
                                     const std::vector<AxisPole>& poles, double radius);

// The radius beyond which values are drawn on the circle: the largest |L|
// of the finite samples, but at most kNyquistRadius, and at least 1.5 so
// that -1 is well within.
constexpr double kNyquistRadius = 20.0;
double nyquistRadius(const std::vector<std::complex<double>>& values, bool axisPole);

// An arrow along the curve: where, and the way it goes (a unit vector).
struct CurveArrow {
  std::complex<double> at, direction;
};

// `count` arrows spread evenly along the length of `path` that lies within
// the box [x0, x1] x [y0, y1], pointing the way the path goes.
std::vector<CurveArrow> curveArrows(const std::vector<std::complex<double>>& path, int count,
                                    double x0, double x1, double y0, double y1);
