// Names of parameterised tests made from the descriptions in their tables.
#pragma once

#include <cctype>
#include <string>

namespace zorvante_testing {

// A test name from a description: its words run together, each capitalised.
inline std::string testName(const std::string& what) {
  std::string name;
  bool wordStart = true;
  for (const unsigned char c : what) {
    if (!std::isalnum(c)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    wordStart = false;
  }
  return name;
}

}  // namespace zorvante_testing
