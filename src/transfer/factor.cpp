/*
 * Turns one factor of a transfer function into polynomial coefficients and into a printable line.
 * Coefficients are held constant term first, so that a factor can be multiplied straight into a
 * running product, and are reversed again for printing. Numerator and denominator kinds share the
 * same arithmetic; the caller chooses which product a factor goes into.
 */
#include "transfer/factor.h"

#include <cmath>
#include <sstream>

// The order must follow FactorKind, since a label is looked up by kind - 1.
const char* const kindname[10] = {"Zero:", "NumPoly:", "Constant:",  "NumTau:", "NumQuad:",
                                  "Pole:", "DenPoly:", "Integrator", "DenTau:", "DenQuad:"};

namespace {

bool isPolynomialKind(int knd) { return knd == kNumPoly || knd == kDenPoly; }

// Below this a value counts as zero.
double zeroBound() { return std::pow(10.0, -306.0); }

// s - a for a real root, s^2 - 2a*s + a^2 + b^2 for the pair a +- jb.
Polynomial rootPolynomial(double a, double b) {
  // The root pair -1 +- 2j gives {5, 2, 1}, that is s^2 + 2s + 5.
  if (std::fabs(b) >= zeroBound()) return {a * a + b * b, a * (-2.0), 1.0};
  return {-a, 1.0};
}

}  // namespace

Factor::Factor(int knd, const std::vector<double>& vals) : kind(static_cast<short>(knd)) {
  // Polynomials are written highest power first but kept constant term first.
  if (isPolynomialKind(knd)) {
    // The input 1 2 3, meaning s^2 + 2s + 3, is stored as {3, 2, 1}.
    values.assign(vals.rbegin(), vals.rend());
  } else {
    values = vals;
  }
}

std::string Factor::getString() const {
  std::ostringstream oss;
  oss << "   ";
  if (kind >= kZero && kind <= kDenQuad) oss << kindname[kind - 1];
  if (isPolynomialKind(kind)) {
    for (auto v = values.rbegin(); v != values.rend(); ++v) oss << "  " << *v;
  } else {
    for (double v : values) oss << "  " << v;
  }
  oss << "\n";
  return oss.str();
}

void Factor::show(std::ostream& out) const { out << getString() << std::flush; }

void Factor::accumulate(Polynomial& poly, std::ostream& out) const {
  switch (kind) {
    case kZero:
    case kPole:
      poly = polyMult(poly, rootPolynomial(values[0], values[1]));
      break;
    case kNumPoly:
    case kDenPoly:
    case kConstant:
      poly = polyMult(poly, values);
      break;
    case kNumTau:
    case kDenTau:
      poly = polyMult(poly, {1.0, values[0]});
      break;
    case kNumQuad:
    case kDenQuad: {
      double zeta = values[0];
      double omega = values[1];
      // A NaN omega fails this test too and is skipped. With zeta 0.5 and omega 2 the factor is
      // {1, 0.5, 0.25}.
      if (zeroBound() < omega) {
        poly = polyMult(poly, {1.0, (zeta * 2.0) / omega, (1.0 / omega) / omega});
      } else {
        out << "\n\n omega is <= 0 in quad factor. ignored" << std::endl;
      }
      break;
    }
    case kIntegrator:
      poly = polyMult(poly, {0.0, 1.0});
      break;
    default:
      break;
  }
}
