#include "dot/transfer_text.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <utility>

#include "format/number_text.h"
#include "format/polynomial_text.h"

namespace {

// Numbers as the converter's messages print them: 6 significant digits.
constexpr int kDigits = kShortDigits;

// The factors of one side in the order written, equal neighbours as powers,
// and factors that are 1 left out.
std::vector<std::string> sidePieces(const Factors& factors, bool wantNumerator,
                                    std::ostream& notes) {
  std::vector<std::string> pieces;
  for (const Factor& f : factors.factors()) {
    if ((f.kind <= kNumQuad) != wantNumerator) continue;
    std::string text = factorText(f, notes);
    if (!text.empty() && text != "1") pieces.push_back(text);
  }
  return groupPowers(pieces);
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

std::string factorText(const Factor& factor, std::ostream& notes) {
  Polynomial p{1.0};
  // A skipped quadratic factor reports itself on `notes`.
  factor.accumulate(p, notes);
  bool quadratic = factor.kind == kNumQuad || factor.kind == kDenQuad;
  if (quadratic && p.size() == 1) return "";  // skipped
  bool lowestFirst = quadratic || factor.kind == kNumTau || factor.kind == kDenTau;
  return factorText(p, kDigits, lowestFirst);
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
