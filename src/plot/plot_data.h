// The numbers behind a step or Bode plot as CSV: a header line naming every
// column, then one row per time or frequency, every number with 17
// significant digits so that it reads back to the same double.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/frequency_response.h"
#include "analysis/step_response.h"

// The channel names OUTPUT/INPUT in column order: by input, then by output.
std::vector<std::string> channelNames(const std::vector<std::string>& inputs,
                                      const std::vector<std::string>& outputs);

// A double in 17 significant digits; "inf", "-inf" or "nan" when not finite.
std::string exactNumber(double value);

// "t,Y/R,Z/R,...", then the rows.
void writeStepCsv(std::ostream& out, const StepResponse& response,
                  const std::vector<std::string>& channels);

// The same for an impulse response, a channel's column named
// "Y/R + 0.5 delta(t)" when its impulse at t = 0, not in the rows, is
// 0.5 delta(t).
void writeImpulseCsv(std::ostream& out, const StepResponse& response,
                     const std::vector<double>& delta, const std::vector<std::string>& channels);

// "w,Y/R dB,Y/R deg,...", then the rows.
void writeBodeCsv(std::ostream& out, const FrequencyResponse& response,
                  const std::vector<std::string>& channels);
