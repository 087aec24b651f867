#include "format/number_text.h"

#include <sstream>

std::string numberText(double value, int digits) {
  // -0 is shown as 0, as MATLAB does.
  if (value == 0.0) value = 0.0;
  std::ostringstream text;
  text.precision(digits);
  text << value;
  return text.str();
}
