// The transfer function of one FUNCTION block: its factors in the order
// written, and the numerator and denominator polynomials they multiply out to.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "transfer/factor.h"
#include "transfer/polynomial.h"

// Side selectors for calcPoly and getOrder.
constexpr int numerator = 1;
constexpr int denominator = 2;

class Factors {
 public:
  // A list of at most `maxFactors` factors.
  explicit Factors(size_t maxFactors = 10) : maxCount(maxFactors) {}

  // Appends a factor; one past maxCount is refused with a message on `out`.
  bool add(const Factor& theFactor, std::ostream& out);
  // Multiplies out the factors of side `which` into numPoly/numDegree or
  // denPoly/denDegree. A skipped factor says so on `out`, at every call.
  void calcPoly(int which, std::ostream& out);
  // The degree calcPoly would give side `which`; nothing is stored.
  int getOrder(int which, std::ostream& out) const;
  // The numerator's degree does not exceed the denominator's.
  bool functionOK(std::ostream& out) const;
  void show(std::ostream& out) const;

  size_t entries() const { return list.size(); }
  const std::vector<Factor>& factors() const { return list; }

  int count = 0;  // a factor line takes 5 bytes or more: no 16 MiB diagram fills an int
  const size_t maxCount;
  Polynomial numPoly{1.0};
  Polynomial denPoly{1.0};
  unsigned numDegree = 0;
  unsigned denDegree = 0;

 private:
  Polynomial fold(int which, std::ostream& out) const;

  std::vector<Factor> list;
};
