/*
 * Collects factors up to a fixed limit and multiplies those of one side into a polynomial. The
 * same fold serves both storing and querying, so a degree asked for always matches the one
 * calcPoly would store.
 */
#include "transfer/factors.h"

#include <utility>

bool Factors::add(const Factor& theFactor, std::ostream& out) {
  if (static_cast<size_t>(count) < maxCount) {
    ++count;
    list.push_back(theFactor);
    return true;
  }
  out << "// To many factors.  Max = " << maxCount << std::endl;
  return false;
}

Polynomial Factors::fold(int which, std::ostream& out) const {
  Polynomial poly{1.0};
  for (const Factor& aFactor : list) {
    // Kinds up to 5 form the numerator and higher ones the denominator; any other `which` matches
    // no factor and leaves {1.0}.
    bool onSide = which == numerator ? aFactor.kind <= 5 : which == denominator && aFactor.kind > 5;
    if (onSide) aFactor.accumulate(poly, out);
  }
  return poly;
}

void Factors::calcPoly(int which, std::ostream& out) {
  Polynomial poly = fold(which, out);
  // Read the size before the move below takes poly's coefficients.
  unsigned degree = static_cast<unsigned>(poly.size() - 1);
  if (which == numerator) {
    numPoly = std::move(poly);
    numDegree = degree;
  } else if (which == denominator) {
    denPoly = std::move(poly);
    denDegree = degree;
  }
}

int Factors::getOrder(int which, std::ostream& out) const {
  return static_cast<int>(fold(which, out).size()) - 1;
}

bool Factors::functionOK(std::ostream& out) const {
  return getOrder(numerator, out) <= getOrder(denominator, out);
}

void Factors::show(std::ostream& out) const {
  for (const Factor& aFactor : list) aFactor.show(out);
}
