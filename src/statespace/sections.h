// A FUNCTION block's factors as a series of well-scaled sections, each
// proper, for the factors realisation.
//
// Pairing, merging and ordering (docs/language.md says the same):
// - Every denominator factor of degree 1 or more is a section, in the order
//   written; DENPOLY of degree 0 and the numerator factors of degree 0
//   (CONSTANT among them) are gains.
// - Numerator factors, the highest degree first (ties as written), go to the
//   run of consecutive sections with room for them (degree less the
//   numerator degree already taken) that is nearest them. The distance is
//   the sum over the run's denominator factors of |ln(their size / the
//   numerator's)|, once for each degree, roots at 0 near everything; a run
//   the numerator would fill counts the part from factors above it twice,
//   since its feedthrough then exceeds its response near the numerator's
//   roots by as much, which its output has to cancel. At equal
//   distance the shorter run, then the earlier. A run of more than one
//   section becomes one section, their product. A size is the largest
//   |p_j/p_d|^(1/(d-j)) of the polynomial p of degree d, a bound on its
//   roots' magnitudes.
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
