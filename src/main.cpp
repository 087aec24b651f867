// zorvante DIAGRAM [MATFILE]: turns a block diagram into state equations for MATLAB.
#include "driver/driver.h"

int main(int argc, char* argv[]) { return runDriver(argc, argv); }
