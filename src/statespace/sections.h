// A FUNCTION block's factors as a series of well-scaled sections, each
// proper, for the factors realisation.
//
// Pairing, merging and ordering (docs/language.md says the same):
// - Every denominator factor of degree 1 or more is a section, in the order
//   written; DENPOLY of degree 0 and the numerator factors of degree 0
//   (CONSTANT among them) are gains.
// - Numerator factors, the highest degree first (ties as written), go to a
//   section with room for them (its degree less the numerator degree it has
//   already): of those the one whose size is nearest theirs on a log scale.
//   A size is the largest |p_j/p_d|^(1/(d-j)) of the polynomial p of degree
//   d, a bound on its roots' magnitudes.
// - When no section has room, the fewest consecutive sections that together
//   have it (the first such run) become one section, their product.
// - The sections then run from the least resonant to the most: a
//   second-order section with damping zeta below 1/sqrt(2) peaks at
//   1/(2 zeta sqrt(1 - zeta^2)), every other one counts 1; ties keep their
//   order.
#pragma once

#include <optional>
#include <vector>

#include "transfer/factor.h"
#include "transfer/polynomial.h"

// N(s/w)/D(s/w) with D monic: its coefficients and N's are those of the
// section's polynomials in s/w, the largest of N's being 1.
struct Section {
  double size = 1.0;  // w, the scale of the states
  Polynomial den;     // monic, degree >= 1
  Polynomial num;     // one coefficient more than den, the last possibly 0
};

// What the block's transfer function is: gain * the sections' product.
struct SectionPlan {
  double gain = 1.0;
  std::vector<Section> sections;
};

// The plan for `factors`, a block accepted on its multiplied-out polynomials
// (no factor's leading denominator coefficient zero, the numerator's degree
// within the denominator's). Nullopt when a scaled coefficient or the gain
// comes out of range: the block is then better multiplied out.
std::optional<SectionPlan> planSections(const std::vector<Factor>& factors);

// The size of p (ascending, degree counted from its last coefficient, not 0):
// 0 when every root is at 0.
double polynomialSize(const Polynomial& p);
