// A chart of the loop of a diagram opened at one of its blocks: the loop
// and its margins from src/loop, the numbers on the Bode diagram's grid,
// every one vouched for, and what to write: the CSV or the gnuplot script.
#pragma once

#include <ostream>
#include <string>

#include "plot/plot_options.h"
#include "support/result.h"

// What the chart is called when it is drawn: "Nyquist chart" and so on.
std::string loopChartName(const PlotOptions& options);

// The CSV of the chart when options.data, else the script of its picture
// in `format`. The diagram's messages go to `messages`. Fails, saying why,
// for a loop that cannot be opened or a number that cannot be vouched for.
Result<std::string> loopPlot(const PlotOptions& options, PictureFormat format,
                             std::ostream& messages);
