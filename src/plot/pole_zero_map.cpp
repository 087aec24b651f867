/*
 * Collects poles and zeros into panels and writes them out as CSV rows. The whole system gives one
 * panel, while the per-channel path goes through a minimal zero-pole form and gives one panel per
 * chosen channel. A failed step returns its failure at once, so a caller never gets a partial
 * list.
 */
#include "plot/pole_zero_map.h"

#include "analysis/eigenvalues.h"
#include "analysis/invariant_zeros.h"
#include "analysis/zpk.h"
#include "plot/plot_data.h"

Result<std::vector<PoleZeroPanel>> poleZeroPanels(const StateSpace& system,
                                                  const ChannelChoice& choice, bool perChannel) {
  // Needed on both paths: as the poles of the whole-system panel, and as the total that hidden
  // modes are counted from.
  const auto modes = eigenvalues(system.a);
  if (!modes) return Failure{"LAPACK found no eigenvalues of a"};
  std::vector<PoleZeroPanel> panels;
  if (!perChannel) {
    Result<InvariantZeros> zeros = invariantZeros(system);
    if (!zeros.ok()) return zeros.failure();
    panels.push_back({"", *modes, zeros->zeros, 0});
    return panels;
  }
  const StateSpace chosen = chosenSystem(system, choice);
  Result<ZpkMatrix> zpk = minimalZpk(chosen);
  if (!zpk.ok()) return zpk.failure();
  for (const ChosenChannel& channel : choice.channels) {
    const Zpk& form = zpk->channel(channel.row, channel.column);
    // With 5 eigenvalues of a and 3 poles left in the channel's minimal form, 2 modes are hidden.
    const int hidden = static_cast<int>(modes->size() - form.poles.size());
    panels.push_back({channel.name, form.poles, form.zeros, hidden});
  }
  return panels;
}

void writePoleZeroCsv(std::ostream& out, const std::vector<PoleZeroPanel>& panels) {
  out << "panel,kind,re,im\n";
  for (const PoleZeroPanel& panel : panels) {
    const std::string name = panel.name.empty() ? "all" : panel.name;
    // Poles come before zeros within a panel; a panel with neither leaves no row.
    for (const auto& pole : panel.poles)
      out << name << ",pole," << exactNumber(pole.real()) << "," << exactNumber(pole.imag())
          << "\n";
    for (const auto& zero : panel.zeros)
      out << name << ",zero," << exactNumber(zero.real()) << "," << exactNumber(zero.imag())
          << "\n";
  }
}
