/*
 * Turns the step figures of each channel into a text listing or a JSON array. One table of rows
 * drives both writers, so the two forms carry the same figures in the same order. A figure without
 * a value becomes "none" or "infinite" with its reason. The vector holds no channel names; both
 * writers work them out from the position, so the order stepInfo gives must be kept.
 */
#include "show/step_info_report.h"

#include <string>

#include "format/number_text.h"

namespace {

using Json = nlohmann::ordered_json;

std::string figureText(const StepFigure& f, const std::string& unit, int digits) {
  if (f.value) return numberText(*f.value, digits) + unit;
  return std::string(f.infinite ? "infinite" : "none") + " (" + f.reason + ")";
}

Json figureJson(const StepFigure& f) {
  if (f.value) return *f.value;
  return {{"value", f.infinite ? "infinite" : "none"}, {"reason", f.reason}};
}

struct Row {
  const char* text;
  const char* json;
  StepFigure StepInfo::*figure;
  const char* unit;
};
const Row kRows[] = {
    {"final value", "final_value", &StepInfo::finalValue, ""},
    {"rise time", "rise_time", &StepInfo::riseTime, " s"},
    {"settling time", "settling_time", &StepInfo::settlingTime, " s"},
    {"overshoot", "overshoot", &StepInfo::overshoot, " %"},
    {"undershoot", "undershoot", &StepInfo::undershoot, " %"},
    {"peak", "peak", &StepInfo::peak, ""},
    {"peak time", "peak_time", &StepInfo::peakTime, " s"},
};

}  // namespace

void writeStepInfo(std::ostream& out, const std::vector<StepInfo>& infos, const SignalNames& names,
                   int digits) {
  const size_t p = names.outputs.size();
  for (size_t k = 0; k < infos.size(); ++k) {
    if (k > 0) out << '\n';
    // Outputs run fastest: with 2 outputs, k = 3 is output 1 of input 1.
    out << names.outputs[k % p] << '/' << names.inputs[k / p] << ":\n";
    for (const Row& row : kRows) {
      const std::string label = std::string("  ") + row.text;
      // The count is unsigned, so a label over 18 characters would wrap; the longest, "  settling
      // time", has 15.
      out << label << std::string(18 - label.size(), ' ')
          << figureText(infos[k].*row.figure, row.unit, digits) << '\n';
    }
  }
}

Json stepInfoJson(const std::vector<StepInfo>& infos, const SignalNames& names) {
  Json list = Json::array();
  const size_t p = names.outputs.size();
  for (size_t k = 0; k < infos.size(); ++k) {
    Json channel = {{"output", names.outputs[k % p]}, {"input", names.inputs[k / p]}};
    for (const Row& row : kRows) channel[row.json] = figureJson(infos[k].*row.figure);
    list.push_back(channel);
  }
  return list;
}
