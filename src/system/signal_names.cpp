#include "system/signal_names.h"

namespace {

std::vector<std::string> numbered(const std::string& stem, int count) {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) names.push_back(stem + std::to_string(k));
  return names;
}

std::string count(size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string sizes(size_t states, size_t inputs, size_t outputs) {
  return count(states, "state") + ", " + count(inputs, "input") + " and " +
         count(outputs, "output");
}

}  // namespace

SignalNames defaultNames(const StateSpace& system) {
  return {numbered("u", system.inputs()), numbered("y", system.outputs()),
          numbered("x", system.states())};
}

Status namesFit(const SignalNames& names, const std::string& namesSource, const StateSpace& system,
                const std::string& systemSource) {
  if (names.states.size() == static_cast<size_t>(system.states()) &&
      names.inputs.size() == static_cast<size_t>(system.inputs()) &&
      names.outputs.size() == static_cast<size_t>(system.outputs())) {
    return {};
  }
  return Failure{namesSource + " gives " +
                 sizes(names.states.size(), names.inputs.size(), names.outputs.size()) + ", but " +
                 systemSource + " holds " +
                 sizes(system.states(), system.inputs(), system.outputs())};
}
