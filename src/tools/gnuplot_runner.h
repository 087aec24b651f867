// Runs gnuplot on a script and puts the picture it draws at a file name,
// whole or not at all: gnuplot writes into a temporary file beside the
// target, which is renamed into place only once gnuplot has succeeded.
#pragma once

#include <string>

struct GnuplotRun {
  // Empty on success; otherwise one line saying what went wrong.
  std::string error;
  // gnuplot is not on the PATH.
  bool missing = false;

  bool ok() const { return error.empty(); }
};

// What the error says when gnuplot is not installed.
extern const char* const kGnuplotMissing;

// Feeds `script` to gnuplot's standard input and makes what gnuplot writes
// to its standard output the file `target`.
GnuplotRun runGnuplot(const std::string& script, const std::string& target);
