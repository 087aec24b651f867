/*
 * Builds the state equations by walking the sections in order with the chain's output so far, held
 * as a row over the states and a feedthrough of the input. Each section takes that pair as its
 * input, adds its rows to A and B, and replaces the pair with its own output. After the last one
 * the pair times the gain is C and D.
 */
#include "statespace/section_chain.h"

#include <algorithm>
#include <cmath>

namespace {

using Row = std::vector<std::pair<int, double>>;

bool finitePairs(const Row& row) {
  return std::all_of(row.begin(), row.end(),
                     [](const std::pair<int, double>& e) { return std::isfinite(e.second); });
}

// Appends `section` at state `first`, fed by the chain's output so far,
// out = outRow*x + outD*u, which becomes the section's own output.
void appendSection(ChainModel& model, const Section& section, int first, Row& outRow,
                   double& outD) {
  const int m = static_cast<int>(section.den.size()) - 1;
  const double w = section.size;
  const int last = first + m - 1;
  for (int j = 0; j + 1 < m; ++j) model.A.emplace_back(first + j, first + j + 1, w);
  // The section's input, scaled by w, enters its last state only. outRow names states before
  // `first`, so these positions never meet those of the section's own coefficients below.
  for (const auto& [state, value] : outRow)
    if (value != 0.0) model.A.emplace_back(last, state, w * value);
  for (int j = 0; j < m; ++j) model.A.emplace_back(last, first + j, -w * section.den[j]);
  if (outD != 0.0) model.B.emplace_back(last, w * outD);

  const double through = section.num[m];
  // Without feedthrough the earlier states drop out of the row, and the next section sees this
  // one's states only.
  Row next;
  if (through != 0.0)
    for (const auto& [state, value] : outRow) next.emplace_back(state, through * value);
  // With num {0.25, 1} and den {1, 1}, the entry is 0.25 - 1 * 1 = -0.75.
  for (int j = 0; j < m; ++j)
    next.emplace_back(first + j, section.num[j] - through * section.den[j]);
  outRow = std::move(next);
  outD *= through;
}

}  // namespace

bool ChainModel::finite() const {
  return std::isfinite(D) && finitePairs(B) && finitePairs(C) &&
         std::all_of(A.begin(), A.end(),
                     [](const Eigen::Triplet<double>& t) { return std::isfinite(t.value()); });
}

ChainModel chainModel(const SectionPlan& plan) {
  ChainModel model;
  Row outRow;
  // Before the first section the output is the input itself, so a plan without sections comes to D
  // = gain.
  double outD = 1.0;
  for (const Section& section : plan.sections) {
    appendSection(model, section, model.states, outRow, outD);
    model.states += static_cast<int>(section.den.size()) - 1;
  }
  for (auto& entry : outRow) entry.second *= plan.gain;
  model.C = std::move(outRow);
  model.D = plan.gain * outD;
  return model;
}
