#include "transfer/factors.h"

#include <iostream>

bool Factors::add(const Factor& theFactor) {
  if (count < maxCount) {
    ++count;
    list.push_back(theFactor);
    return true;
  }
  std::cout << "// To many factors.  Max = " << maxCount << std::endl;
  return false;
}

Polynomial Factors::fold(int which) const {
  Polynomial poly{1.0};
  for (const Factor& aFactor : list) {
    bool onSide = which == numerator ? aFactor.kind <= 5 : which == denominator && aFactor.kind > 5;
    if (onSide) aFactor.accumulate(poly);
  }
  return poly;
}

void Factors::calcPoly(int which) {
  Polynomial poly = fold(which);
  unsigned degree = static_cast<unsigned>(poly.size() - 1);
  if (which == numerator) {
    numPoly = std::move(poly);
    numDegree = degree;
  } else if (which == denominator) {
    denPoly = std::move(poly);
    denDegree = degree;
  }
}

int Factors::getOrder(int which) const { return static_cast<int>(fold(which).size()) - 1; }

bool Factors::functionOK() const { return getOrder(numerator) <= getOrder(denominator); }

void Factors::show() const {
  for (const Factor& aFactor : list) aFactor.show();
}
