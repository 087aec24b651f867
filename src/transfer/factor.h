// One factor of a transfer function and the polynomial it stands for.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "transfer/polynomial.h"

// Kinds 1 to 5 belong to the numerator, 6 to 10 to the denominator. A kind is
// its keyword's index in the factor parser's table plus one.
enum FactorKind : short {
  kZero = 1,    // a, b: s - a, or s^2 - 2a*s + a^2 + b^2 for the pair a +- jb
  kNumPoly,     // coefficients
  kConstant,    // k
  kNumTau,      // tau: 1 + tau*s
  kNumQuad,     // zeta, omega: 1 + (2*zeta/omega)*s + s^2/omega^2
  kPole,        // as kZero
  kDenPoly,     // as kNumPoly
  kIntegrator,  // none: s
  kDenTau,      // as kNumTau
  kDenQuad,     // as kNumQuad
};

// Printable labels, indexed by kind - 1.
extern const char* const kindname[10];

class Factor {
 public:
  // For kNumPoly and kDenPoly `vals` are the coefficients highest power first,
  // as written in the diagram; they are stored reversed, in ascending order.
  Factor(int knd, const std::vector<double>& vals);

  // Factors compare by kind alone.
  bool operator==(const Factor& fct) const { return kind == fct.kind; }

  // "   " label, then "  " and each value (polynomials highest power first), "\n".
  std::string getString() const;
  void show(std::ostream& out) const;

  // poly *= this factor's polynomial. A quadratic factor whose omega is not
  // above 1e-306 is skipped with a message on `out`, leaving poly as it was.
  void accumulate(Polynomial& poly, std::ostream& out) const;

  short kind;
  std::vector<double> values;
};
