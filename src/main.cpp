// zorvante DIAGRAM [MATFILE]: turns a block diagram into state equations for MATLAB.
#include <iostream>

#include "driver/driver.h"

int main(int argc, char* argv[]) { return runDriver(argc, argv, std::cout, std::cerr); }
