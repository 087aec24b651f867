#include "transfer/polynomial.h"

#include <cstddef>

Polynomial polyMult(const Polynomial& a, const Polynomial& b) {
  // Every polynomial has at least its constant term; an empty array has no
  // degree, so there is no product to form.
  if (a.empty() || b.empty()) return Polynomial();
  Polynomial c(a.size() + b.size() - 1, 0.0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      c[i + j] = a[i] * b[j] + c[i + j];
    }
  }
  return c;
}
