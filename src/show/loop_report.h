// What zorvante-show --loop says of the loop of a diagram opened at a block:
// L in zero-pole-gain form, every gain, phase and delay margin, the loop
// closed at the block and the whole diagram's poles, the sensitivities'
// peaks, the bandwidth and the disk margin.
#pragma once

#include <ostream>
#include <string>

#include "analysis/analysis.h"
#include "loop/closed_loop.h"
#include "loop/loop_at.h"
#include "loop/margins.h"
#include "support/result.h"

struct LoopReport {
  std::string block;
  Channel loop;  // L, tidied as --tf shows a channel
  Margins margins;
  ClosedLoop closed;
  Analysis whole;  // the eigenvalues and stability of the whole diagram
};

// Every figure of the loop `at`, with `whole` the whole diagram's system
// (from a MAT-file, or at.whole). Fails, saying why, where a figure cannot
// be vouched for.
Result<LoopReport> loopReport(const LoopAt& at, const StateSpace& whole);

void writeLoopReport(std::ostream& out, const LoopReport& report, int digits);
