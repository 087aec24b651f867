#include "show/show_json.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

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
  if (withChannels) {
    Json channels = Json::array();
    for (const Channel& channel : analysis.channels) {
      Json entry;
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
