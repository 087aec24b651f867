// The gnuplot script of a pole-zero map: a panel per PoleZeroPanel, the
// poles as x and the zeros as o on the complex plane at one scale on both
// axes, over grey lines of constant damping (rays from 0 into the left
// half-plane) and of constant natural frequency (half-circles about 0), each
// labelled; where poles or zeros coincide, how many.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "plot/plot_options.h"
#include "plot/plot_script.h"
#include "plot/pole_zero_map.h"

// What a panel shows: the box of the plane, with the imaginary axis and every
// root inside it, and the lines of its grid.
struct DampingGrid {
  double xLow = -1, xHigh = 1, yHigh = 1;  // the y axis from -yHigh
  std::vector<double> dampings;     // 0 < zeta < 1, rays at acos(zeta) from the negative axis
  std::vector<double> frequencies;  // rad/s, the half-circles, 1, 2 or 5 times a power of 10
};
DampingGrid dampingGrid(const std::vector<std::complex<double>>& roots);

// Roots within this much of the box's size of each other are drawn as one,
// with their number beside it.
constexpr double kSameRoot = 1e-6;

// Roots whose sizes (|s|) are further apart than this make a second panel
// of the smaller ones.
constexpr double kZoomGap = 20;

// The largest size of the roots below the widest gap between the sizes of
// `roots`, when it is wider than kZoomGap: the reach of the roots near 0
// that the others would crowd into a speck. Nothing otherwise.
std::optional<double> nearOrigin(const std::vector<std::complex<double>>& roots);

// A panel for each of `panels`, and beside each whose roots nearOrigin
// parts a second of the roots near 0.
std::string pzmapScript(const std::vector<PoleZeroPanel>& panels, const PlotLabels& labels,
                        PictureFormat format);
