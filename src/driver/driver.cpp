#include "driver/driver.h"

#include <memory>
#include <ostream>
#include <string>

#include "diagram/block_parser.h"
#include "diagram/blocks.h"
#include "driver/fatal.h"
#include "text/ascii_file.h"

const char* const blockKeys[] = {
    "INPUT", "OUTPUT",  "SUMMER",  "FUNCTION", "CONSTANT", "INTEGRATOR", "ZERO",
    "POLE",  "NUMPOLY", "DENPOLY", "NUMTAU",   "DENTAU",   "NUMQUAD",    "DENQUAD",
};

int runDriver(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  theBlocks.clear();
  if (argc < 2) {
    out << "File name describing block diagram is missing" << std::endl;
    return kNothingDone;
  }
  const std::string MATFileName = argc >= 3 ? argv[2] : "matlab.mat";

  std::unique_ptr<ASCIIFile> theFile = ASCIIFile::open(argv[1], out);
  if (!theFile) {
    reportFatal(err, std::string("[OPERR] Could not open file ") + argv[1]);
    return kFatal;
  }
  if (theFile->isEmpty()) {
    out << "// File is empty or doesn't exist" << std::endl;
    return kNothingDone;
  }

  BlockParser makeBlocks(nBlockKeys, blockKeys, out);
  if (!makeBlocks.execute(*theFile)) return kNothingDone;

  out << "ZORVANTE - Block diagram input for MATLAB" << std::endl;
  out << "State equations of a linear block diagram\n" << std::endl;

  switch (theBlocks.generateStateEquations(MATFileName, out, theFile->identity())) {
    case Generation::kGenerated:
      out << "Generated state equations in file " << MATFileName << std::endl;
      break;
    case Generation::kNotGenerated:
      out << "State equations could not be generated" << std::endl;
      out << "  shucks!" << std::endl;
      break;
    case Generation::kUnsolvable:
      reportFatal(err, "Can't solve system of equations, matrix not successfully factored");
      return kFatal;
  }
  return kDiagramAccepted;
}
