// Numbers as the tools print them.
#pragma once

#include <string>

// Significant digits of the short and the long number format.
constexpr int kShortDigits = 6;
constexpr int kLongDigits = 15;

// A number in general notation with `digits` significant digits; -0 as 0.
std::string numberText(double value, int digits);
