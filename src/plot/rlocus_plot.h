// The root locus of the loop at a block, as zorvante-plot --rlocus draws or
// writes it: the facts and branches from src/loop, the CSV
// k,re1,im1,re2,im2,... with the branches in the same order in every row,
// or the gnuplot script of the picture.
#pragma once

#include <ostream>
#include <string>

#include "loop/loop_at.h"
#include "loop/root_locus.h"
#include "plot/plot_options.h"
#include "support/result.h"

void writeRlocusCsv(std::ostream& out, const LocusBranches& branches);

// The CSV when options.data, else the script. Fails, saying why, for a loop
// whose locus cannot be computed.
Result<std::string> rlocusPlot(const LoopAt& loop, const PlotOptions& options,
                               PictureFormat format);
