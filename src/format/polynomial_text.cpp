/*
 * Builds polynomial text from single terms, then combines finished texts into products and powers.
 * polynomialText joins the output of term with signs, and factorText adds parentheses around sums.
 * groupPowers works on strings alone: it counts equal neighbours and lets powerText decide, partly
 * through isAtom, whether a base needs parentheses.
 */
#include "format/polynomial_text.h"

#include <cctype>
#include <cmath>

#include "format/number_text.h"

namespace {

// The term |c|*s^power; the caller writes its sign.
std::string term(double c, size_t power, int digits) {
  // A factor that is shown as 1 is left out: the response's 0.9999999999999998
  // would otherwise read "1s".
  std::string text = numberText(std::fabs(c), digits);
  // A constant term keeps its "1", since nothing else would stand for it.
  if (power > 0 && text == "1") text.clear();
  if (power > 0) text += "s";
  if (power > 1) text += "^" + std::to_string(power);
  return text;
}

// Exponent notation such as "1e-07" does not qualify, so powerText puts it in parentheses.
bool isUnsignedNumber(const std::string& text) {
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) &&
         text.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

std::string polynomialText(const Polynomial& p, int digits, bool lowestFirst) {
  std::string text;
  for (size_t k = 0; k < p.size(); ++k) {
    // For {6, 5, 1} highest first, k = 0 gives power 2, and the text starts with "s^2".
    size_t power = lowestFirst ? k : p.size() - 1 - k;
    double c = p[power];
    if (c == 0.0) continue;
    if (text.empty()) {
      text = (c < 0 ? "-" : "") + term(c, power, digits);
    } else {
      text += (c < 0 ? " - " : " + ") + term(c, power, digits);
    }
  }
  return text.empty() ? "0" : text;
}

std::string factorText(const Polynomial& p, int digits, bool lowestFirst) {
  std::string text = polynomialText(p, digits, lowestFirst);
  // Spaces occur only around the sign between two terms, so a space marks a sum; "-2" has none and
  // stays bare.
  return text.find(' ') == std::string::npos ? text : "(" + text + ")";
}

bool isAtom(const std::string& text) {
  if (text == "s" || isUnsignedNumber(text)) return true;
  if (text.compare(0, 2, "s^") == 0) return isUnsignedNumber(text.substr(2));
  if (text.empty() || text[0] != '(') return false;
  // The parenthesis that opens the text must close at its end or before "^n".
  int depth = 0;
  // In "(s + 1) (s + 2)" the depth returns to 0 at index 6 and a space follows, so the text is not
  // an atom.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) {
      return i + 1 == text.size() || (text[i + 1] == '^' && isUnsignedNumber(text.substr(i + 2)));
    }
  }
  return false;
}

std::string powerText(const std::string& base, int count) {
  if (count == 1) return base;
  // An atom ending in a digit may already carry a power: "s^2" squared must become "(s^2)^2", not
  // "s^2^2".
  bool bare = base == "s" || isUnsignedNumber(base) || (isAtom(base) && base.back() == ')');
  return (bare ? base : "(" + base + ")") + "^" + std::to_string(count);
}

std::vector<std::string> groupPowers(const std::vector<std::string>& factors) {
  std::vector<std::string> grouped;
  for (size_t k = 0; k < factors.size();) {
    // Starts at 1 for the factor itself, so k moves forward on every pass.
    size_t run = 1;
    while (k + run < factors.size() && factors[k + run] == factors[k]) ++run;
    grouped.push_back(powerText(factors[k], static_cast<int>(run)));
    k += run;
  }
  return grouped;
}
