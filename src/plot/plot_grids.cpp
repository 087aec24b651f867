#include "plot/plot_grids.h"

#include <algorithm>
#include <cmath>

#include "analysis/frequency_response.h"

namespace {

const double kPi = std::acos(-1.0);
// A mode that keeps less than this of itself over one sample is gone by the next.
const double kGoneWithinASample = std::log(0.01);
// An imaginary part below this against the pole's size is no oscillation.
constexpr double kSlowest = 1e-6;

bool oscillates(std::complex<double> pole) {
  return std::isfinite(std::abs(pole)) && std::abs(pole.imag()) > kSlowest * std::abs(pole);
}

// The samples over T at which every mode that outlives a sample of T /
// (points - 1) gets its samples a period; at most `cap`.
int samplesNeeded(const std::vector<std::complex<double>>& poles, double T, int points, int cap) {
  const double h = T / (points - 1);
  double need = points;
  for (const auto& pole : poles) {
    if (!oscillates(pole) || pole.real() * h < kGoneWithinASample) continue;
    need = std::max(need, std::ceil(T * std::abs(pole.imag()) * kSamplesPerPeriod / (2 * kPi)) + 1);
  }
  return static_cast<int>(std::min<double>(need, cap));
}

}  // namespace

StepGrid stepGrid(const std::vector<std::complex<double>>& poles, double T, int least, int most) {
  StepGrid grid;
  grid.points = std::min(least, most);
  // A finer grid lets faster modes outlive a sample: again until none does.
  for (size_t round = 0; round <= poles.size(); ++round) {
    const int need = samplesNeeded(poles, T, grid.points, most);
    if (need <= grid.points) break;
    grid.points = need;
  }
  const double h = T / (grid.points - 1);
  for (const auto& pole : poles) {
    if (!oscillates(pole) || pole.real() * h < kGoneWithinASample) continue;
    const double omega = std::abs(pole.imag()), samples = 2 * kPi / (omega * h);
    if (samples < kSamplesPerPeriod && (!grid.unresolved || omega > *grid.unresolved)) {
      grid.unresolved = omega;
      grid.samplesPerPeriod = samples;
    }
  }
  return grid;
}

Eigen::VectorXd bodeFrequencies(double low, double high, int count,
                                const std::vector<std::complex<double>>& roots) {
  const Eigen::VectorXd axis = logSpaced(low, high, count);
  std::vector<double> w(axis.data(), axis.data() + axis.size());
  // The log axis's step, against the frequency.
  const double step = std::pow(high / low, 1.0 / (count - 1)) - 1;
  for (const auto& root : roots) {
    const double centre = std::abs(root.imag()), decay = std::abs(root.real());
    if (!(decay > kSlowest * centre) || !std::isfinite(centre) || centre < low || centre > high) {
      continue;
    }
    const double fine = decay / 4, coarse = centre * step;
    if (fine >= coarse) continue;
    for (int k = -8; k <= 8; ++k) w.push_back(centre + k * fine);
    for (double offset = 2.5 * decay; offset < coarse; offset *= 1.25) {
      w.push_back(centre - offset);
      w.push_back(centre + offset);
    }
  }
  w.erase(std::remove_if(w.begin(), w.end(), [&](double x) { return !(x >= low && x <= high); }),
          w.end());
  std::sort(w.begin(), w.end());
  w.erase(std::unique(w.begin(), w.end()), w.end());
  return Eigen::Map<Eigen::VectorXd>(w.data(), static_cast<Eigen::Index>(w.size()));
}

Eigen::VectorXd phaseTrackFrequencies(const Eigen::VectorXd& grid, double low, double high) {
  const double start = std::min(low, grid(0)) / 1000;
  std::vector<double> w = {start, 10 * start};
  w.insert(w.end(), grid.data(), grid.data() + grid.size());
  const double end = grid(grid.size() - 1);
  for (double k = std::floor(50 * std::log10(end)) + 1; end < high; ++k) {
    const double next = std::pow(10.0, k / 50);
    if (next >= high) {
      w.push_back(high);
      break;
    }
    w.push_back(next);
  }
  return Eigen::Map<Eigen::VectorXd>(w.data(), static_cast<Eigen::Index>(w.size()));
}
