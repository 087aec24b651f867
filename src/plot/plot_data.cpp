/*
 * Writes responses as CSV to a stream the caller supplies. Names and matrix columns are matched by
 * position alone, so the names must come in the order channelNames gives. An impulse response
 * differs from a step response only in its header, so it is renamed and passed to the step writer.
 */
#include "plot/plot_data.h"

#include <cmath>
#include <cstdio>

std::vector<std::string> channelNames(const std::vector<std::string>& inputs,
                                      const std::vector<std::string>& outputs) {
  std::vector<std::string> names;
  for (const std::string& input : inputs) {
    for (const std::string& output : outputs) names.push_back(output + "/" + input);
  }
  return names;
}

std::string exactNumber(double value) {
  // Taken before snprintf, which may print a NaN with its sign bit set as "-nan".
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The longest text, such as -1.2345678901234567e-308, has 24 characters, so 32 leave room for
  // the terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void writeStepCsv(std::ostream& out, const StepResponse& response,
                  const std::vector<std::string>& channels) {
  out << "t";
  for (const std::string& channel : channels) out << "," << channel;
  out << "\n";
  for (Eigen::Index k = 0; k < response.t.size(); ++k) {
    out << exactNumber(response.t(k));
    // The row's width comes from y and the header's from `channels`, so the two counts must agree.
    for (Eigen::Index column = 0; column < response.y.cols(); ++column) {
      out << "," << exactNumber(response.y(k, column));
    }
    out << "\n";
  }
}

void writeImpulseCsv(std::ostream& out, const StepResponse& response,
                     const std::vector<double>& delta, const std::vector<std::string>& channels) {
  std::vector<std::string> named = channels;
  // Stops at the shorter list; a channel without a delta entry keeps its plain name.
  for (size_t k = 0; k < named.size() && k < delta.size(); ++k) {
    if (delta[k] != 0) named[k] += " + " + exactNumber(delta[k]) + " delta(t)";
  }
  writeStepCsv(out, response, named);
}

void writeBodeCsv(std::ostream& out, const FrequencyResponse& response,
                  const std::vector<std::string>& channels) {
  out << "w";
  for (const std::string& channel : channels) out << "," << channel << " dB," << channel << " deg";
  out << "\n";
  for (Eigen::Index k = 0; k < response.w.size(); ++k) {
    out << exactNumber(response.w(k));
    for (Eigen::Index column = 0; column < response.magnitudeDb.cols(); ++column) {
      out << "," << exactNumber(response.magnitudeDb(k, column)) << ","
          << exactNumber(response.phaseDeg(k, column));
    }
    out << "\n";
  }
}
