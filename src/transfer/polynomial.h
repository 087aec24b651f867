// Polynomials in the Laplace variable s.
//
// Coefficient order, the same everywhere in ZORVANTE: ascending powers, the
// constant term first. p = {p0, p1, ..., pd} stands for p0 + p1*s + ... + pd*s^d,
// and its degree is p.size() - 1. A degree is counted from the factors, not
// read from the coefficients: a leading coefficient may be 0.
#pragma once

#include <vector>

using Polynomial = std::vector<double>;

// The product a*b, of degree deg(a) + deg(b).
Polynomial polyMult(const Polynomial& a, const Polynomial& b);
