#include "analysis/analysis.h"

#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "analysis/balance.h"

namespace {

bool allFinite(const StateSpace& s) {
  return s.a.allFinite() && s.b.allFinite() && s.c.allFinite() && s.d.allFinite();
}

// d - c a^-1 b from the balanced system; nothing when a has an eigenvalue at 0
// (`singular`) or the solve fails. The zero-pole-gain form at 0 carries the
// error of every root, relative to its own size: 1e-6 where a loop has a
// pole near 0 beside poles of 1e4, while the solve is as exact as the
// doubles of the system allow.
std::optional<Eigen::MatrixXd> dcGains(const StateSpace& system, bool singular) {
  if (singular) return std::nullopt;
  if (system.states() == 0) return system.d;
  Result<BalancedSystem> even = balanced(system);
  if (!even.ok()) return std::nullopt;
  const StateSpace& s = even->system;
  Eigen::FullPivLU<Eigen::MatrixXd> lu(s.a);
  if (!lu.isInvertible()) return std::nullopt;
  Eigen::MatrixXd gains = s.d - s.c * lu.solve(s.b);
  if (!gains.allFinite()) return std::nullopt;
  return gains;
}

}  // namespace

void tidyRoots(std::vector<std::complex<double>>& roots, const std::vector<double>& errors) {
  mergeMultipleRoots(roots, errors);
  for (size_t k = 0; k < roots.size(); ++k) {
    const std::complex<double> r = roots[k];
    double error = k < errors.size() ? errors[k] : 0.0;
    // The partner of a pair: the root before or after, its conjugate.
    size_t partner = k;
    if (r.imag() > 0.0 && k + 1 < roots.size() && roots[k + 1] == std::conj(r)) partner = k + 1;
    if (r.imag() < 0.0 && k > 0 && roots[k - 1] == std::conj(r)) partner = k - 1;
    if (partner != k && partner < errors.size()) error = std::max(error, errors[partner]);
    const double re = std::abs(r.real()) <= error ? 0.0 : r.real();
    const double im = std::abs(r.imag()) <= error ? 0.0 : r.imag();
    roots[k] = {re, im};
    // The partner is decided on the value before this one changed.
    if (partner == k + 1) {
      roots[k + 1] = std::conj(roots[k]);
      ++k;
    }
  }
  // Sorted with each conjugate right after its partner, even where a
  // multiple pair repeats the same values.
  auto order = [](const auto& x, const auto& y) {
    if (std::abs(x) != std::abs(y)) return std::abs(x) < std::abs(y);
    if (x.real() != y.real()) return x.real() < y.real();
    return x.imag() > y.imag();
  };
  std::vector<std::complex<double>> upper, lower;
  for (const auto& r : roots) (r.imag() < 0.0 ? lower : upper).push_back(r);
  std::sort(upper.begin(), upper.end(), order);
  roots.clear();
  for (const auto& r : upper) {
    roots.push_back(r);
    auto partner = std::find(lower.begin(), lower.end(), std::conj(r));
    if (r.imag() > 0.0 && partner != lower.end()) {
      roots.push_back(*partner);
      lower.erase(partner);
    }
  }
  std::sort(lower.begin(), lower.end(), order);
  roots.insert(roots.end(), lower.begin(), lower.end());
}

Result<Analysis> analyse(const StateSpace& system, bool withChannels) {
  Analysis result;
  if (!allFinite(system)) return Failure{"the system holds values that are not finite"};
  auto values = eigenvaluesWithErrors(system.a);
  if (!values) return Failure{"LAPACK DGEEVX found no eigenvalues of a"};
  result.verdict = judgeStability(system.a, *values);
  std::vector<double> errors;
  for (const Eigenvalue& e : *values) {
    result.eigenvalues.push_back(e.value);
    errors.push_back(e.error);
  }
  tidyRoots(result.eigenvalues, errors);
  if (!withChannels) return result;

  Result<ZpkMatrix> zpk = minimalZpk(system, [](Zpk& form, const RootErrors& errors) {
    tidyRoots(form.zeros, errors.zeros);
    tidyRoots(form.poles, errors.poles);
  });
  if (!zpk.ok()) return zpk.failure();
  const bool singular = std::any_of(result.eigenvalues.begin(), result.eigenvalues.end(),
                                    [](const auto& e) { return e == 0.0; });
  const std::optional<Eigen::MatrixXd> direct = dcGains(system, singular);
  for (int j = 0; j < zpk->inputs; ++j) {
    for (int i = 0; i < zpk->outputs; ++i) {
      // A form that is not the channel is refused, not shown.
      const std::string& departure = zpk->departures[i + j * zpk->outputs];
      if (!departure.empty()) {
        return Failure{"the channel from input " + std::to_string(j + 1) + " to output " +
                       std::to_string(i + 1) + ": " + departure};
      }
      Channel channel{i, j, zpk->channel(i, j), 0.0};
      // A pole or a zero at 0 decides it exactly.
      const auto atZero = [](const std::vector<std::complex<double>>& roots) {
        return std::find(roots.begin(), roots.end(), std::complex<double>(0.0)) != roots.end();
      };
      const bool exact = atZero(channel.zpk.poles) || atZero(channel.zpk.zeros);
      channel.dcGain = direct && !exact ? (*direct)(i, j) : dcGain(channel.zpk);
      result.channels.push_back(channel);
    }
  }
  return result;
}
