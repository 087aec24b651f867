// Runs gnuplot on a script and collects the picture it draws on its standard
// output, so that the picture is written only once gnuplot has succeeded.
#pragma once

#include <string>

struct GnuplotRun {
  // Empty on success; otherwise one line saying what went wrong.
  std::string error;
  // gnuplot is not on the PATH.
  bool missing = false;
  // What gnuplot wrote to its standard output: the picture, when it succeeded.
  std::string picture;

  bool ok() const { return error.empty(); }
};

// What the error says when gnuplot is not installed.
extern const char* const kGnuplotMissing;

// Feeds `script` to gnuplot's standard input and returns what gnuplot writes
// to its standard output. SIGINT, SIGTERM and SIGHUP meanwhile stop gnuplot
// before they end the process.
GnuplotRun runGnuplot(const std::string& script);
