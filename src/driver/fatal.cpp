#include "driver/fatal.h"

#include <iostream>

void reportFatal(const std::string& message) {
  std::cerr << "** " << message << ".\n** Processing terminated.\n" << std::flush;
}
