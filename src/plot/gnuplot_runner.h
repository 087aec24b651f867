// Runs gnuplot on a script and collects the picture it draws on its standard
// output, so that the picture is written only once gnuplot has succeeded.
// Meanwhile gnuplot is in the interrupt registry (support/interrupts.h):
// SIGINT, SIGTERM and SIGHUP stop it before they end the process.
#pragma once

#include <string>

#include "support/result.h"

// What the error says when gnuplot is not installed.
extern const char* const kGnuplotMissing;

// Feeds `script` to gnuplot's standard input and returns what gnuplot writes
// to its standard output, the picture; or one line saying what went wrong.
Result<std::string> runGnuplot(const std::string& script);
