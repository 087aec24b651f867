/*
 * Builds the signal names of a system and checks their number. Numbered defaults come first, and
 * fileNames replaces each of the three lists on its own when textRows can turn a variable of the
 * file into names. character decides for each code whether a name may hold it. What is refused
 * becomes a note and not a failure, so a caller gets a full set of names in any case.
 */
#include "system/signal_names.h"

namespace {

std::vector<std::string> numbered(const std::string& stem, int count) {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) names.push_back(stem + std::to_string(k));
  return names;
}

// Only exactly 1 is singular, so zero reads as "0 outputs".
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

namespace {

// A character code of a text matrix as UTF-8; empty for one no name may
// hold: a control character, a comma, a double quote, half of a UTF-16 pair,
// or no character at all.
std::string character(double code) {
  // The comparison is negated so that NaN is refused as well. It must come before the cast, since
  // converting a double that int cannot hold is undefined. A fraction such as 65.5 fails the
  // second test.
  if (!(code >= 0x20 && code <= 0xffff) || code != static_cast<int>(code)) return "";
  const unsigned c = static_cast<unsigned>(code);
  if (c == ',' || c == '"' || (c >= 0x7f && c < 0xa0) || (c >= 0xd800 && c <= 0xdfff)) return "";
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes: 0xe9 gives 0xc0 | 3 = 0xc3, then 0x80 | 0x29 = 0xa9.
    utf8 += static_cast<char>(0xc0 | c >> 6);
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    // Three bytes: 0x20ac gives 0xe2, 0x82 and 0xac.
    utf8 += static_cast<char>(0xe0 | c >> 12);
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  }
  return utf8;
}

// The rows of the text matrix `v`, or why they are no names.
Result<std::vector<std::string>> textRows(const MatVariable& v, size_t wanted,
                                          const std::string& kind) {
  if (!v.hasValues || !v.text || v.dims.size() != 2) {
    return Failure{"is a " + v.className + " array, not a text matrix"};
  }
  // The row count is tested before any row is read, so a wrong count is reported ahead of a blank
  // row or a bad character.
  if (v.rows() != wanted) {
    return Failure{"holds " + count(v.rows(), "name") + ", but the system has " +
                   count(wanted, kind)};
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < v.rows(); ++i) {
    // Blanks pad a row to the longest; only those at its end are dropped.
    size_t end = v.cols();
    while (end > 0 && (v.real[i + (end - 1) * v.rows()] == ' ')) --end;
    if (end == 0) return Failure{"has a blank row " + std::to_string(i + 1)};
    std::string name;
    for (size_t j = 0; j < end; ++j) {
      // Values lie column by column: of 2 rows, character 3 of row 1, both counted from 0, is at 1
      // + 3 * 2 = 7.
      const std::string c = character(v.real[i + j * v.rows()]);
      if (c.empty()) {
        return Failure{"has a character in row " + std::to_string(i + 1) +
                       " that no name may hold"};
      }
      name += c;
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

SignalNames fileNames(const std::vector<MatVariable>& variables, const StateSpace& system,
                      std::vector<std::string>& notes) {
  SignalNames names = defaultNames(system);
  struct Kind {
    const char* variable;
    const char* what;
    size_t wanted;
    std::vector<std::string>& names;
  };
  // Each entry refers to a list inside names, so assigning through it changes the result. The
  // order here is also the order of the notes.
  Kind kinds[] = {{"inputs", "input", static_cast<size_t>(system.inputs()), names.inputs},
                  {"outputs", "output", static_cast<size_t>(system.outputs()), names.outputs},
                  {"states", "state", static_cast<size_t>(system.states()), names.states}};
  for (Kind& kind : kinds) {
    for (const MatVariable& v : variables) {
      // Every variable of this name is tried, so of two that fit the later one stays.
      if (v.name != kind.variable) continue;
      Result<std::vector<std::string>> rows = textRows(v, kind.wanted, kind.what);
      if (rows.ok()) {
        kind.names = std::move(*rows);
      } else {
        // The errors of textRows start with a verb so that the variable's name can stand before
        // them, as in "outputs has a blank row 2; not used". The list keeps its defaults.
        notes.push_back(std::string(kind.variable) + " " + rows.error() + "; not used");
      }
    }
  }
  return names;
}
