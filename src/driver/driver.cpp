#include "driver/driver.h"

#include <iostream>
#include <memory>
#include <string>

#include "diagram/block_parser.h"
#include "diagram/blocks.h"
#include "driver/fatal.h"
#include "text/ascii_file.h"

const char* const blockKeys[] = {
    "INPUT", "OUTPUT",  "SUMMER",  "FUNCTION", "CONSTANT", "INTEGRATOR", "ZERO",
    "POLE",  "NUMPOLY", "DENPOLY", "NUMTAU",   "DENTAU",   "NUMQUAD",    "DENQUAD",
};

int runDriver(int argc, const char* const argv[]) {
  theBlocks.clear();
  if (argc < 2) {
    std::cout << "File name describing block diagram is missing" << std::endl;
    return kNothingDone;
  }
  const std::string MATFileName = argc >= 3 ? argv[2] : "matlab.mat";

  std::unique_ptr<ASCIIFile> theFile = ASCIIFile::open(argv[1]);
  if (!theFile) {
    reportFatal(std::string("[OPERR] Could not open file ") + argv[1]);
    return kFatal;
  }
  if (theFile->isEmpty()) {
    std::cout << "// File is empty or doesn't exist" << std::endl;
    return kNothingDone;
  }

  BlockParser makeBlocks(nBlockKeys, blockKeys);
  if (!makeBlocks.execute(*theFile)) return kNothingDone;

  std::cout << "ZORVANTE - Block diagram input for MATLAB" << std::endl;
  std::cout << "State equations of a linear block diagram\n" << std::endl;

  switch (theBlocks.generateStateEquations(MATFileName, theFile->identity())) {
    case Generation::kGenerated:
      std::cout << "Generated state equations in file " << MATFileName << std::endl;
      break;
    case Generation::kNotGenerated:
      std::cout << "State equations could not be generated" << std::endl;
      std::cout << "  shucks!" << std::endl;
      break;
    case Generation::kUnsolvable:
      reportFatal("Can't solve system of equations, matrix not successfully factored");
      return kFatal;
  }
  return kDiagramAccepted;
}
