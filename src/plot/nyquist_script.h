// The gnuplot script of a loop's Nyquist chart: on the left the whole
// curve, L(jw) for w from 0 to infinity and its mirror image for w below 0,
// values beyond a radius and the detours past poles on the imaginary axis
// drawn on its circle, dashed; on the right the same zoomed on the unit
// circle around -1, with the crossings that make the margins marked.
// Arrows show the way w increases along both halves.
#pragma once

#include <string>

#include "plot/loop_chart.h"
#include "plot/plot_script.h"

// The box the whole curve is drawn in, -1 and 0 within it.
struct ChartBox {
  double x0, x1, y0, y1;
};
ChartBox nyquistBox(const std::vector<CurvePoint>& curve);

// The zoomed panel's box, around -1 and the unit circle.
constexpr ChartBox kAroundMinusOne = {-2.0, 1.0, -1.5, 1.5};

std::string nyquistScript(const LoopChart& chart, const PlotLabels& labels, PictureFormat format);
