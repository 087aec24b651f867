/*
 * Consumes a statement line from the front of workingLine, one field at a time. The reading
 * methods skip leading separators, look at the front field through nextField, and call stripToken
 * once the field has proved good. A field that fails therefore stays in front, where another
 * method can try it. An unknown keyword fails silently, while a bad name, number or character is
 * reported on messages.
 */
#include "text/interpreter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Plain ASCII ranges, so a byte such as 0xE4 is no letter whatever the locale.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

size_t skipDigits(const std::string& s, size_t i) {
  while (i < s.size() && isDigit(s[i])) ++i;
  return i;
}

// Length of the longest leading part of `s` that is a decimal number:
// sign, digits with an optional point (a digit on at least one side), and an
// optional exponent. Hexadecimal, inf and nan are not numbers here.
size_t numberPrefixLength(const std::string& s) {
  // Example: "1.5x" gives 3, and "1e+" gives 1 because an exponent without digits is not taken.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t intEnd = skipDigits(s, i);
  bool intDigits = intEnd > i;
  i = intEnd;
  bool fracDigits = false;
  if (i < s.size() && s[i] == '.') {
    size_t fracEnd = skipDigits(s, i + 1);
    fracDigits = fracEnd > i + 1;
    // A point with no digit on either side leaves i alone, and the result is then 0.
    if (intDigits || fracDigits) i = fracEnd;
  }
  if (!intDigits && !fracDigits) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expEnd = skipDigits(s, j);
    if (expEnd > j) i = expEnd;
  }
  return i;
}

}  // namespace

// A keyword's position in ks becomes its key number, so callers depend on the order of the table.
Interpreter::Interpreter(int nk, const char* const ks[], std::ostream& out) : messages(out) {
  for (int k = 0; k < nk && k < kMaxKeys; ++k) keys.emplace_back(ks[k]);
}

void Interpreter::setLine(const std::string& aLine) {
  line = aLine;
  workingLine = aLine;
}

void Interpreter::removeWhitespace() {
  size_t n = 0;
  while (n < workingLine.size() && isSeparator(workingLine[n])) ++n;
  workingLine.erase(0, n);
}

// Cuts by length without comparing the text, so the token must be the field now at the front.
void Interpreter::stripToken(const std::string& token) {
  if (workingLine.size() > token.size()) {
    workingLine.erase(0, token.size());
  } else {
    workingLine.clear();
  }
  removeWhitespace();
}

std::string Interpreter::nextField() const {
  size_t n = 0;
  while (n < workingLine.size() && !isSeparator(workingLine[n])) ++n;
  return workingLine.substr(0, n);
}

bool Interpreter::isEmpty() {
  removeWhitespace();
  return workingLine.empty();
}

bool Interpreter::moreFields() {
  removeWhitespace();
  return !workingLine.empty();
}

// Looks at the very first character and skips nothing, so isEmpty or another method that drops
// leading separators has to run first.
bool Interpreter::isComment() {
  if (workingLine.empty() || workingLine[0] != '*') return false;
  if (doDebug) messages << "* comment line" << std::endl;
  return true;
}

bool Interpreter::getKey(const std::string& theWord, int& keyNumb) const {
  for (size_t k = 0; k < keys.size(); ++k) {
    if (equalIgnoringCase(theWord, keys[k])) {
      keyNumb = static_cast<int>(k);
      return true;
    }
  }
  keyNumb = -1;
  return false;
}

// An empty line leaves keyNumb as it was, an unknown word sets it to -1.
bool Interpreter::getKey(int& keyNumb) {
  removeWhitespace();
  if (workingLine.empty()) return false;
  std::string field = nextField();
  if (!getKey(field, keyNumb)) return false;
  stripToken(field);
  if (doDebug) messages << "in getKey; remainder: " << workingLine << std::endl;
  return true;
}

bool Interpreter::isValidName(const std::string& token) {
  if (token.empty() || !isLetter(token[0])) return false;
  for (size_t i = 1; i < token.size(); ++i) {
    if (!isLetter(token[i]) && !isDigit(token[i])) return false;
  }
  return true;
}

bool Interpreter::getName(std::string& theName) {
  removeWhitespace();
  if (workingLine.empty()) {
    messages << "//ERROR: Name is missing" << std::endl;
    return false;
  }
  std::string field = nextField();
  if (!isValidName(field)) {
    messages << "//ERROR: \"" << field << "\" is not a valid name" << std::endl;
    return false;
  }
  stripToken(field);
  theName = field;
  return true;
}

// The numeric prefix is converted even when the token fails: "1.5x" sets value to 1.5, reports "x"
// and returns false.
bool Interpreter::getDouble(const std::string& theToken, double& value) {
  size_t length = numberPrefixLength(theToken);
  value = 0.0;
  if (length > 0) {
    // strtod sets errno on an error but does not clear it, so an old ERANGE could otherwise pass
    // for an overflow of this number.
    errno = 0;
    value = std::strtod(theToken.substr(0, length).c_str(), nullptr);
  }
  if (length < theToken.size()) {
    messages << "//ERROR: error in double: " << theToken.substr(length) << std::endl;
    return false;
  }
  // Overflow is refused; underflow to a subnormal number or zero is a number.
  if (errno == ERANGE && std::fabs(value) == HUGE_VAL) {
    messages << "//ERROR: number out of range: " << theToken << std::endl;
    return false;
  }
  return true;
}

bool Interpreter::getDouble(double& value) {
  removeWhitespace();
  if (workingLine.empty()) return false;
  std::string field = nextField();
  double read;
  bool ok = getDouble(field, read);
  // Passed on before the test of ok, so a failed field still changes value; only a missing field
  // leaves it untouched.
  value = read;
  if (!ok) return false;
  stripToken(field);
  if (doDebug) messages << "in getDouble; remainder: " << workingLine << std::endl;
  return true;
}

bool Interpreter::getChar(char& character) {
  character = ' ';
  removeWhitespace();
  if (workingLine.empty()) {
    messages << "// Error: character field not found" << std::endl;
    return false;
  }
  std::string field = nextField();
  if (field.size() > 1) {
    messages << "// Error: more than one character if field" << std::endl;
    return false;
  }
  // The field has exactly one character here, since the line was not empty and its separators were
  // skipped.
  character = field[0];
  stripToken(field);
  return true;
}

bool Interpreter::getDoubles(std::vector<double>& values, size_t maxValues) {
  values.clear();
  double aValue;
  // The count is tested before getDouble runs, so a number past the limit stays on the line: "1 2
  // 3" with a limit of 2 leaves "3". A field that is no number ends the loop and has its error
  // printed, even when numbers came before it.
  while (moreFields() && values.size() < maxValues && getDouble(aValue)) {
    values.push_back(aValue);
  }
  return !values.empty();
}
