// A transfer function written as a person writes it, factor by factor:
// "2 (s + 1) / (s (s^2 + 2s + 5))". Nothing is multiplied out, so what the
// diagram says stays visible.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "transfer/factor.h"
#include "transfer/factors.h"

// One factor: "2", "s", "(s + 1)", "(s^2 + 2s + 5)", "(1 + 0.5s)". A
// quadratic factor that the converter skips prints the converter's message
// to `notes` and gives "".
std::string factorText(const Factor& factor, std::ostream& notes);

// The whole transfer function; runs of equal factors are written as powers
// ("1 / s^2"), a side without factors as 1.
std::string transferText(const Factors& factors, std::ostream& notes);

// `text` cut at its blanks into lines of at most `width` characters where it
// can be (a longer word stays whole). An operator ("+", "-", "/", "·") starts
// the line that holds its right operand, so a continued line shows it is one.
std::vector<std::string> wrapText(const std::string& text, size_t width);
