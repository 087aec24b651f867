/*
 * Adds the closing period itself, so messages come without one.
 */
#include "driver/fatal.h"

void reportFatal(std::ostream& err, const std::string& message) {
  err << "** " << message << ".\n** Processing terminated.\n" << std::flush;
}
