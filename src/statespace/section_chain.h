// The state equations of a block's sections in series: the input enters the
// first section, each section's output feeds the next, the last one's output
// times the plan's gain is the block's.
//
// A section N(s/w)/D(s/w) of degree m has the states x_j = (s/w)^j v/D(s/w),
// j = 0 .. m-1, for its input v: x_j' = w x_{j+1}, x_{m-1}' = w (v - sum d_j
// x_j), and the output sum (n_j - n_m d_j) x_j + n_m v. No entry of its own
// exceeds w, or 2 in its output row.
#pragma once

#include <Eigen/SparseCore>
#include <utility>
#include <vector>

#include "statespace/sections.h"

struct ChainModel {
  int states = 0;
  std::vector<Eigen::Triplet<double>> A;     // no two at one position
  std::vector<std::pair<int, double>> B, C;  // (state, value) of the input column, output row
  double D = 0.0;

  // Every element is a finite number.
  bool finite() const;
};

ChainModel chainModel(const SectionPlan& plan);
