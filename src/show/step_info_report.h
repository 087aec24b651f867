// zorvante-show --step-info: every channel's step figures (step_info.h) as
// text, and as JSON for scripts:
//   {"step_info": [{"output": NAME, "input": NAME,
//                   "final_value": F, "rise_time": F, "settling_time": F,
//                   "overshoot": F, "undershoot": F, "peak": F, "peak_time": F}, ...]}
// each F a number, or {"value": "none" | "infinite", "reason": why}.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "show/step_info.h"
#include "system/signal_names.h"

// Channel by channel, "Y/R:" and then one figure a line.
void writeStepInfo(std::ostream& out, const std::vector<StepInfo>& infos, const SignalNames& names,
                   int digits);

nlohmann::ordered_json stepInfoJson(const std::vector<StepInfo>& infos, const SignalNames& names);
