// The gnuplot script of a loop's root locus: each branch a line of its own
// colour, broken where it passes through infinity at the singular gain; the
// open-loop poles as x, the zeros as o, the poles at k = 1 as dots, the
// axis crossings as triangles with their gains, the break points as squares
// and the asymptotes dashed from their centroid; equal scales on both axes,
// so the asymptotes' angles are true.
#pragma once

#include <string>

#include "loop/root_locus.h"
#include "plot/plot_script.h"

// The notes under the title: the stable gains, the crossings, the singular
// gain.
std::vector<std::string> rlocusNotes(const RootLocusFacts& facts);

std::string rlocusScript(const RootLocusFacts& facts, const LocusBranches& branches,
                         const LocusBox& box, const PlotLabels& labels, PictureFormat format);
