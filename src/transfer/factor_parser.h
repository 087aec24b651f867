// Reads the factor lines that follow a FUNCTION statement into a factor list.
#pragma once

#include <memory>

#include "text/diagram_limits.h"
#include "text/interpreter.h"
#include "transfer/factor.h"
#include "transfer/factors.h"

class ASCIIFile;

class FactorParser : public Interpreter {
 public:
  // Indexes of factorKeys; a factor's kind is its keyword's index plus one.
  enum keywords {
    ZERO,
    NUMPOLY,
    CONSTANT,
    NUMTAU,
    NUMQUAD,
    POLE,
    DENPOLY,
    INTEGRATOR,
    DENTAU,
    DENQUAD,
    INPUT,
    OUTPUT,
    SUMMER,
    FUNCTION
  };

  // At most `limits.factors` factors, of at most `limits.coefficients`
  // coefficients a polynomial.
  FactorParser(int nk, const char* const ks[], std::ostream& messages,
               const DiagramLimits& limits = DiagramLimits::original());

  // Reads factor lines from the file's position up to the next block
  // statement, which it gives back to the file, or to the end of the file.
  // Null after a rejected line, reported on the parser's messages.
  std::unique_ptr<Factors> execute(ASCIIFile& file);
  // The factor of the current line, whose keyword `whichKey` has been read.
  std::unique_ptr<Factor> doLine(int whichKey);

  void setDebugOn() { doDebug = true; }
  void setDebugOff() { doDebug = false; }

 private:
  // The lines of one family of keywords; `whichKey` tells which member.
  std::unique_ptr<Factor> rootLine(int whichKey);
  std::unique_ptr<Factor> polynomialLine(int whichKey);
  std::unique_ptr<Factor> singleValueLine(int whichKey);
  std::unique_ptr<Factor> quadraticLine(int whichKey);
  void trace(const char* text) const;

  const DiagramLimits limits;
  bool doDebug = false;
};

// The factor parser's keyword table, in the order of FactorParser::keywords.
extern const char* const factorKeys[];
constexpr int nFactorKeys = 14;
