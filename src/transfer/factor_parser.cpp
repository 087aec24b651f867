/*
 * Turns the text lines of a factor list into Factor objects, line by line, until a block statement
 * or the end of the file. execute hands each line to the inherited Interpreter, which takes the
 * keyword off it; doLine then picks the reader for that keyword's family, and the reader takes the
 * numbers from the same current line. A null Factor from a reader makes execute echo the statement
 * and drop the whole list, so a caller gets a complete list or none.
 */
#include "transfer/factor_parser.h"

#include <vector>

#include "text/ascii_file.h"

// A keyword's index serves three purposes: it names the keyword in messages, gives the factor's
// kind as index plus one (DENQUAD is 9, its kind 10), and separates factors from block statements,
// which start at INPUT. A new factor keyword must therefore go before INPUT, here and in the enum.
const char* const factorKeys[nFactorKeys] = {"ZERO",  "NUMPOLY", "CONSTANT",   "NUMTAU",  "NUMQUAD",
                                             "POLE",  "DENPOLY", "INTEGRATOR", "DENTAU",  "DENQUAD",
                                             "INPUT", "OUTPUT",  "SUMMER",     "FUNCTION"};

namespace {

// The numbers a root or quadratic line reads: more than two are too many
// whatever the limits, and reading stops here as it always has.
constexpr size_t kMaxValues = 10;

void echoStatement(std::ostream& out, const std::string& aLine) {
  out << "  STATEMENT: " << aLine << std::endl;
}

}  // namespace

// The limits are stored by value, so a temporary, such as the default argument, may be passed.
FactorParser::FactorParser(int nk, const char* const ks[], std::ostream& messages,
                           const DiagramLimits& theLimits)
    : Interpreter(nk, ks, messages), limits(theLimits) {}

std::unique_ptr<Factors> FactorParser::execute(ASCIIFile& file) {
  auto theFactors = std::make_unique<Factors>(limits.factors);
  std::string aLine;
  while (true) {
    if (!file.getLine(aLine)) {
      // An overlong line is no end of the factor lines: the diagram is refused.
      if (file.eof() && !file.overflowed()) {
        // A file that ends before the first factor gives an empty list, not null; null is kept for
        // refusals.
        trace("end of file found in FACTORS");
        return theFactors;
      }
      trace("??? Problem in factor parser EXECUTE");
      return nullptr;
    }
    setLine(aLine);
    if (isEmpty() || isComment()) {
      trace("Empty or commented line found");
      continue;
    }
    int whichKey = -1;
    if (!getKey(whichKey)) {
      trace("// Invalid FACTOR keyword");
      echoStatement(messages, aLine);
      return nullptr;
    }
    // This comparison relies on the enum order: index 9, DENQUAD, is still a factor, while 10 to
    // 13 end the list.
    if (whichKey >= INPUT) {
      // The block parser reads this statement next.
      file.resetLine();
      trace("end of factors; block statement found");
      return theFactors;
    }
    std::unique_ptr<Factor> aFactor = doLine(whichKey);
    if (!aFactor) {
      trace("???doLine did not return a valid factor");
      echoStatement(messages, aLine);
      return nullptr;
    }
    // The list reports by itself why it refuses a factor, for example the eleventh under a limit
    // of ten; only the echo is added here.
    if (!theFactors->add(*aFactor, messages)) {
      echoStatement(messages, aLine);
      return nullptr;
    }
    trace("FACTOR inserted in Factors list");
  }
}

std::unique_ptr<Factor> FactorParser::doLine(int whichKey) {
  switch (whichKey) {
    case ZERO:
    case POLE:
      return rootLine(whichKey);
    case NUMPOLY:
    case DENPOLY:
      return polynomialLine(whichKey);
    case CONSTANT:
    case NUMTAU:
    case DENTAU:
      return singleValueLine(whichKey);
    case NUMQUAD:
    case DENQUAD:
      return quadraticLine(whichKey);
    case INTEGRATOR:
      if (moreFields()) {
        messages << "// Too many fields for INTEGRATOR" << std::endl;
        return nullptr;
      }
      if (doDebug) messages << "INTEGRATOR" << std::endl;
      return std::make_unique<Factor>(kIntegrator, std::vector<double>());
    default:
      messages << "  switch problem in doLine" << std::endl;
      return nullptr;
  }
}

std::unique_ptr<Factor> FactorParser::rootLine(int whichKey) {
  const char* what = factorKeys[whichKey];
  // What follows the numbers is not looked at.
  std::vector<double> theValues;
  if (!getDoubles(theValues, kMaxValues)) return nullptr;
  // Reading stopped at kMaxValues, so a line with 11 numbers arrives here with 10, still enough to
  // be refused.
  if (theValues.size() > 2) {
    messages << "// Too many fields for " << what << std::endl;
    return nullptr;
  }
  if (theValues.size() == 1) {
    // A root is stored as real and imaginary part, so "ZERO -1" becomes {-1, 0}.
    theValues.push_back(0.0);
    if (doDebug) messages << "REAL " << what << ": " << theValues[0] << std::endl;
  } else if (doDebug) {
    messages << "COMPLEX " << what << "S: " << theValues[0] << " +-j " << theValues[1] << std::endl;
  }
  return std::make_unique<Factor>(whichKey + 1, theValues);
}

std::unique_ptr<Factor> FactorParser::polynomialLine(int whichKey) {
  const char* what = factorKeys[whichKey];
  std::vector<double> theValues;
  if (!getDoubles(theValues, limits.coefficients)) return nullptr;
  // An eleventh coefficient and an unreadable one are both left over. With no
  // limit only an unreadable one can be, which the interpreter has reported.
  if (moreFields()) {
    if (limits.coefficients != DiagramLimits::kNone) {
      messages << "// Too many values for " << what << ". Max=" << limits.coefficients << std::endl;
    }
    return nullptr;
  }
  if (doDebug) {
    messages << what << ": ";
    for (double v : theValues) messages << v << "  ";
    messages << std::endl;
  }
  // The values are passed in the order written, highest power first; Factor itself turns them
  // round for the polynomial kinds.
  return std::make_unique<Factor>(whichKey + 1, theValues);
}

std::unique_ptr<Factor> FactorParser::singleValueLine(int whichKey) {
  const char* what = factorKeys[whichKey];
  double value0 = 0.0;
  // The result is checked only after moreFields, which decides the message: "CONSTANT k" leaves k
  // behind and is reported as too many fields, while a bare "CONSTANT" leaves nothing and is
  // refused without a message of its own.
  bool read = getDouble(value0);
  // An unreadable number stays in the line and counts as a field too many.
  if (moreFields()) {
    messages << "// Too many fields for " << what << std::endl;
    return nullptr;
  }
  if (!read) return nullptr;
  if (doDebug) messages << what << ": " << value0 << std::endl;
  return std::make_unique<Factor>(whichKey + 1, std::vector<double>{value0});
}

std::unique_ptr<Factor> FactorParser::quadraticLine(int whichKey) {
  const char* what = factorKeys[whichKey];
  std::vector<double> theValues;
  if (!getDoubles(theValues, kMaxValues)) return nullptr;
  if (theValues.size() == 1) {
    messages << "// Too few fields for " << what << " (2 required)" << std::endl;
    return nullptr;
  }
  if (theValues.size() > 2) {
    messages << "// Too many fields for " << what << std::endl;
    return nullptr;
  }
  if (doDebug) messages << what << ": " << theValues[0] << "  " << theValues[1] << std::endl;
  return std::make_unique<Factor>(whichKey + 1, theValues);
}

void FactorParser::trace(const char* text) const {
  if (doDebug) messages << text << std::endl;
}
