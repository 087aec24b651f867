#include "analysis/analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A safety factor on the rounding error of an eigenvalue or zero, n eps |a|.
constexpr double kRootSafety = 100.0;

bool allFinite(const StateSpace& s) {
  return s.a.allFinite() && s.b.allFinite() && s.c.allFinite() && s.d.allFinite();
}

}  // namespace

double rootTolerance(const Eigen::MatrixXd& a) {
  return kRootSafety * static_cast<double>(a.rows()) * kEps * a.norm();
}

void tidyRoots(std::vector<std::complex<double>>& roots, double tolerance) {
  for (auto& r : roots) {
    double re = std::abs(r.real()) <= tolerance ? 0.0 : r.real();
    double im = std::abs(r.imag()) <= tolerance ? 0.0 : r.imag();
    r = {re, im};
  }
  std::sort(roots.begin(), roots.end(), [](const auto& x, const auto& y) {
    if (std::abs(x) != std::abs(y)) return std::abs(x) < std::abs(y);
    if (x.real() != y.real()) return x.real() < y.real();
    return x.imag() > y.imag();
  });
}

Result<Analysis> analyse(const StateSpace& system, bool withChannels) {
  Analysis result;
  if (!allFinite(system)) return Failure{"the system holds values that are not finite"};
  const double tolerance = rootTolerance(system.a);
  auto values = eigenvalues(system.a);
  if (!values) return Failure{"LAPACK DGEEV found no eigenvalues of a"};
  result.eigenvalues = *values;
  tidyRoots(result.eigenvalues, tolerance);
  // Eigenvalues of a multiple one split by about the square root of the rounding error.
  const double cluster = std::sqrt(kEps) * std::max(1.0, system.a.norm());
  const double rank = kRootSafety * std::max<double>(system.states(), 1) * kEps;
  result.stability = classify(system.a, result.eigenvalues, cluster, rank);
  if (!withChannels) return result;

  Result<ZpkMatrix> zpk = minimalZpk(system);
  if (!zpk.ok()) return zpk.failure();
  for (int j = 0; j < zpk->inputs; ++j) {
    for (int i = 0; i < zpk->outputs; ++i) {
      Channel channel{i, j, zpk->channel(i, j), 0.0};
      tidyRoots(channel.zpk.zeros, tolerance);
      tidyRoots(channel.zpk.poles, tolerance);
      channel.dcGain = dcGain(channel.zpk);
      result.channels.push_back(channel);
    }
  }
  return result;
}
