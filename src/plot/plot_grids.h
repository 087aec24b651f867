// The samples a plot computes when none are asked for: enough of them to
// draw what the system does, not a fixed count that may alias an oscillation
// into a slower one that does not exist, or step over a resonance's peak.
#pragma once

#include <Eigen/Core>
#include <complex>
#include <optional>
#include <vector>

// The least samples a picture takes in a period of an oscillation.
constexpr int kSamplesPerPeriod = 8;
// The most samples a default step grid grows to.
constexpr int kMaxStepSamples = 20000;

struct StepGrid {
  int points = 0;
  // When `points` had to stop at the most allowed: the fastest oscillation
  // left with fewer than kSamplesPerPeriod samples a period, in rad/s, and
  // the samples it gets.
  std::optional<double> unresolved;
  double samplesPerPeriod = 0.0;
};

// The samples over 0 ... T: `least`, or more so that every oscillating mode
// of `poles` gets kSamplesPerPeriod samples a period, unless it decays to
// less than 1 % within one sample (it is gone before the next), but no more
// than `most`. A pole whose imaginary part is below 1e-6 of its size
// oscillates too slowly to count (a solver splits a double real pole so).
StepGrid stepGrid(const std::vector<std::complex<double>>& poles, double T, int least, int most);

// `count` frequencies equally spaced on a log axis from `low` to `high`,
// and among them, sorted, more around every lightly damped pole or zero s
// whose frequency |Im s| lies in the range: a quarter of its decay rate
// |Re s| apart out to twice |Re s| either side of |Im s|, then wider and
// wider apart out to the spacing of the log axis. So the largest of them is
// within 0.1 dB of the peak (or the notch) that s makes, which the log axis
// alone may step over. Roots on the axis, whose peak is infinite, get none,
// nor those within 1e-6 of their size of it.
Eigen::VectorXd bodeFrequencies(double low, double high, int count,
                                const std::vector<std::complex<double>>& roots);

// The frequencies of a Bode diagram's phase track (phase_reference.h) for a
// diagram from `low` to `high`, given `grid`, the default grid of the
// system: two frequencies far below both grid(0) and `low` (1000 and 100
// times below), where every channel is K / (jw)^r, then `grid`, then beyond
// its end up to `high` 50 a decade, at the powers 10^(k/50). Below grid(0),
// two decades below every pole and zero, the phase does not turn; so the
// track is the same at a frequency whatever `low` and `high` are.
Eigen::VectorXd phaseTrackFrequencies(const Eigen::VectorXd& grid, double low, double high);
