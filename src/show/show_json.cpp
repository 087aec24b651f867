/*
 * Builds the JSON documents for a whole system and for one opened loop. Small helpers turn
 * matrices, roots, margins and peaks into JSON values, and the two public functions assemble them
 * in a fixed order, which the ordered type keeps on output. Absent optionals become null
 * explicitly, while infinite and NaN numbers stay in the tree and become null when the library
 * dumps them.
 */
#include "show/show_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// A matrix with no rows gives [] whatever its column count, and one with rows but no columns gives
// an empty array for each row. The "sizes" member is therefore what tells a 0 x 2 matrix from a 0
// x 0 one.
Json rows(const Eigen::MatrixXd& m) {
  Json result = Json::array();
  for (Eigen::Index i = 0; i < m.rows(); ++i) {
    Json row = Json::array();
    for (Eigen::Index j = 0; j < m.cols(); ++j) row.push_back(m(i, j));
    result.push_back(row);
  }
  return result;
}

Json size(const Eigen::MatrixXd& m) { return Json::array({m.rows(), m.cols()}); }

Json points(const std::vector<std::complex<double>>& roots) {
  Json result = Json::array();
  for (const auto& r : roots) result.push_back(Json::array({r.real(), r.imag()}));
  return result;
}

Json gainMargin(const GainMargin& g) { return {{"w", g.w}, {"gain", g.gain}, {"db", g.db}}; }

Json phaseMargin(const PhaseMargin& p) {
  Json delay = p.delay ? Json(*p.delay) : Json(nullptr);
  return {{"w", p.w}, {"degrees", p.degrees}, {"delay", delay}};
}

// The decibels are derived here from the absolute gain: a gain of 10 gives 20 dB. A peak at
// infinite frequency keeps its gain, and its "w" is dumped as null.
Json peak(const std::optional<PeakGain>& p) {
  if (!p) return nullptr;
  return {{"gain", p->gain}, {"db", 20.0 * std::log10(p->gain)}, {"w", p->w}};
}

Json margins(const Margins& m) {
  Json result;
  result["gain_margins"] = Json::array();
  for (const GainMargin& g : m.gain) result["gain_margins"].push_back(gainMargin(g));
  // smallestGain is an index into m.gain, not a margin itself, so it must be set from the same
  // list. The chosen entry is written out again in full, which spares a script the lookup; the
  // phase margins below work alike.
  result["smallest_gain_margin"] = m.smallestGain ? gainMargin(m.gain[*m.smallestGain]) : nullptr;
  result["phase_margins"] = Json::array();
  for (const PhaseMargin& p : m.phase) result["phase_margins"].push_back(phaseMargin(p));
  result["smallest_phase_margin"] =
      m.smallestPhase ? phaseMargin(m.phase[*m.smallestPhase]) : nullptr;
  return result;
}

}  // namespace

std::string jsonDocument(const StateSpace& system, const SignalNames& names,
                         const Analysis& analysis, bool withChannels) {
  Json doc;
  doc["inputs"] = names.inputs;
  doc["outputs"] = names.outputs;
  doc["states"] = names.states;
  doc["sizes"] = {
      {"a", size(system.a)}, {"b", size(system.b)}, {"c", size(system.c)}, {"d", size(system.d)}};
  doc["a"] = rows(system.a);
  doc["b"] = rows(system.b);
  doc["c"] = rows(system.c);
  doc["d"] = rows(system.d);
  doc["poles"] = points(analysis.eigenvalues);
  doc["stability"] = stabilityName(analysis.verdict.stability);
  // Without channels the member is left out altogether, not written as an empty array.
  if (withChannels) {
    Json channels = Json::array();
    for (const Channel& channel : analysis.channels) {
      Json entry;
      // The channel holds indices, so names must list at least as many outputs and inputs as the
      // channels refer to.
      entry["output"] = names.outputs[channel.output];
      entry["input"] = names.inputs[channel.input];
      entry["gain"] = channel.zpk.gain;
      entry["zeros"] = points(channel.zpk.zeros);
      entry["poles"] = points(channel.zpk.poles);
      entry["dc_gain"] = channel.dcGain;
      channels.push_back(entry);
    }
    doc["channels"] = channels;
  }
  // Names come from files; a byte that is not UTF-8 must not stop the document.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string loopJsonDocument(const LoopReport& report) {
  Json loop;
  loop["block"] = report.block;
  loop["gain"] = report.loop.zpk.gain;
  loop["zeros"] = points(report.loop.zpk.zeros);
  loop["poles"] = points(report.loop.zpk.poles);
  loop["dc_gain"] = report.loop.dcGain;
  // Merges the margins into the loop object at the same level as "gain"; being new keys, they
  // follow "dc_gain" in the output.
  loop.update(margins(report.margins));
  const ClosedLoop& c = report.closed;
  loop["closed_loop"] = {{"stability", stabilityName(c.stability)}, {"poles", points(c.poles)}};
  loop["peak_s"] = peak(c.peakS);
  loop["peak_t"] = peak(c.peakT);
  loop["bandwidth"] = c.bandwidth ? Json(*c.bandwidth) : Json(nullptr);
  // An infinite gain_high or w needs no test here, since the dump writes it as null; only an unset
  // w has to be turned into null by hand.
  loop["disk_margin"] = {{"alpha", c.disk.alpha},
                         {"gain_low", c.disk.gainLow},
                         {"gain_high", c.disk.gainHigh},
                         {"phase_degrees", c.disk.phaseDegrees},
                         {"w", c.disk.w ? Json(*c.disk.w) : Json(nullptr)}};
  loop["whole"] = {{"poles", points(report.whole.eigenvalues)},
                   {"stability", stabilityName(report.whole.verdict.stability)}};
  Json doc;
  doc["loop"] = loop;
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}
