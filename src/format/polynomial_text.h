// Polynomials and products of factors written as a person writes them, with
// the number of significant digits as a parameter: "2s^2 + 3s + 1",
// "(s + 1)^2 (s^2 + 2s + 5)". The transfer-function report and the drawing of
// a diagram both write them so.
#pragma once

#include <string>
#include <vector>

#include "transfer/polynomial.h"

// `p` (ascending coefficients, as everywhere) highest power first, or lowest
// first for the time-constant and quadratic forms ("1 + 0.5s"). Zero terms
// are left out; "0" when every coefficient is 0.
std::string polynomialText(const Polynomial& p, int digits, bool lowestFirst = false);

// `p` as one factor of a product: in parentheses when it has more than one
// term, "(s + 1)"; "s" or "2" as they stand.
std::string factorText(const Polynomial& p, int digits, bool lowestFirst = false);

// "s", "s^3", "(s + 1)", "(s + 1)^2" or an unsigned number: one operand
// whatever stands beside it.
bool isAtom(const std::string& text);

// `base` to the power `count` ("s^2", "(s + 1)^3"), in parentheses first when
// it is no atom; `base` itself for a count of 1.
std::string powerText(const std::string& base, int count);

// Runs of equal neighbours as one power: {"s", "s", "(s + 1)"} gives
// {"s^2", "(s + 1)"}.
std::vector<std::string> groupPowers(const std::vector<std::string>& factors);
