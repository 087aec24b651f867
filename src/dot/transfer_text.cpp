#include "dot/transfer_text.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <utility>

namespace {

std::string number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The term |c|*s^power; the caller writes its sign.
std::string term(double c, size_t power) {
  double size = std::fabs(c);
  std::string text = (power > 0 && size == 1.0) ? "" : number(size);
  if (power > 0) text += "s";
  if (power > 1) text += "^" + std::to_string(power);
  return text;
}

bool isUnsignedNumber(const std::string& text) {
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) &&
         text.find_first_not_of("0123456789.") == std::string::npos;
}

// "s", "s^3", "(s + 1)" or "(s + 1)^2": one operand whatever stands beside it.
bool isAtom(const std::string& text) {
  if (text == "s" || isUnsignedNumber(text)) return true;
  if (text.compare(0, 2, "s^") == 0) return isUnsignedNumber(text.substr(2));
  if (text.empty() || text[0] != '(') return false;
  // The parenthesis that opens the text must close at its end or before "^n".
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) {
      return i + 1 == text.size() || (text[i + 1] == '^' && isUnsignedNumber(text.substr(i + 2)));
    }
  }
  return false;
}

std::string power(const std::string& base, int count) {
  if (count == 1) return base;
  bool bare = base == "s" || isUnsignedNumber(base) || (isAtom(base) && base.back() == ')');
  return (bare ? base : "(" + base + ")") + "^" + std::to_string(count);
}

// The factors of one side in the order written, equal neighbours as powers,
// and factors that are 1 left out.
std::vector<std::string> sidePieces(const Factors& factors, bool wantNumerator,
                                    std::ostream& notes) {
  std::vector<std::pair<std::string, int>> runs;
  for (const Factor& f : factors.factors()) {
    if ((f.kind <= kNumQuad) != wantNumerator) continue;
    std::string text = factorText(f, notes);
    if (text.empty() || text == "1") continue;
    if (!runs.empty() && runs.back().first == text) {
      ++runs.back().second;
    } else {
      runs.emplace_back(text, 1);
    }
  }
  std::vector<std::string> pieces;
  for (const auto& run : runs) pieces.push_back(power(run.first, run.second));
  return pieces;
}

// A product: factors side by side, with a dot where a number would run into
// the factor before it.
std::string product(const std::vector<std::string>& pieces) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    if (i == 0) {
      text = piece;
    } else if (piece[0] == '-') {
      text += " · (" + piece + ")";
    } else if (std::isdigit(static_cast<unsigned char>(piece[0]))) {
      text += " · " + piece;
    } else {
      text += " " + piece;
    }
  }
  return text.empty() ? "1" : text;
}

// Characters as a reader counts them: UTF-8 continuation bytes do not count.
size_t displayWidth(const std::string& text) {
  size_t width = 0;
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

bool isOperator(const std::string& word) {
  return word == "+" || word == "-" || word == "/" || word == "·";
}

}  // namespace

std::string polynomialText(const Polynomial& p, bool lowestFirst) {
  std::string text;
  for (size_t k = 0; k < p.size(); ++k) {
    size_t power = lowestFirst ? k : p.size() - 1 - k;
    double c = p[power];
    if (c == 0.0) continue;
    if (text.empty()) {
      text = (c < 0 ? "-" : "") + term(c, power);
    } else {
      text += (c < 0 ? " - " : " + ") + term(c, power);
    }
  }
  return text.empty() ? "0" : text;
}

std::string factorText(const Factor& factor, std::ostream& notes) {
  Polynomial p{1.0};
  // A skipped quadratic factor reports itself on `notes`.
  factor.accumulate(p, notes);
  bool quadratic = factor.kind == kNumQuad || factor.kind == kDenQuad;
  if (quadratic && p.size() == 1) return "";  // skipped
  bool lowestFirst = quadratic || factor.kind == kNumTau || factor.kind == kDenTau;
  std::string text = polynomialText(p, lowestFirst);
  return text.find(' ') == std::string::npos ? text : "(" + text + ")";
}

std::string transferText(const Factors& factors, std::ostream& notes) {
  std::string numerator = product(sidePieces(factors, true, notes));
  std::vector<std::string> den = sidePieces(factors, false, notes);
  if (den.empty()) return numerator;
  std::string denominator = product(den);
  if (den.size() > 1 || !isAtom(denominator)) denominator = "(" + denominator + ")";
  return numerator + " / " + denominator;
}

std::vector<std::string> wrapText(const std::string& text, size_t width) {
  // Words, each operator joined to the operand after it.
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  bool glue = false;
  while (in >> word) {
    if (glue) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
    glue = isOperator(word);
  }
  // A fraction too wide for one line breaks before its denominator first.
  bool oneLine = displayWidth(text) <= width;
  std::vector<std::string> lines;
  for (const std::string& w : words) {
    bool denominator = w.compare(0, 2, "/ ") == 0;
    if (!lines.empty() && !(denominator && !oneLine) &&
        displayWidth(lines.back()) + 1 + displayWidth(w) <= width) {
      lines.back() += " " + w;
    } else {
      lines.push_back(w);
    }
  }
  return lines;
}
