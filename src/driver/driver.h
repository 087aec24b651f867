// A whole run, from the command line to the exit status.
#pragma once

#include <ostream>

// Exit statuses.
enum ExitStatus {
  kNothingDone = 0,      // help or version shown, no or empty diagram, or the diagram was rejected
  kDiagramAccepted = 1,  // whether or not state equations could be generated
  kFatal = 2,            // an unknown option, a diagram that cannot be read, a system that
                         // cannot be solved, or no memory left
};

// zorvante [OPTION...] DIAGRAM [MATFILE] (driver/converter_options.h): the
// diagram file ("-" for standard input) and the MAT-file (default
// "matlab.mat"). Messages go to `out`, fatal errors to `err`.
int runDriver(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

// The block parser's keyword table: block statements at 0 to 3, factors after.
extern const char* const blockKeys[];
constexpr int nBlockKeys = 14;
