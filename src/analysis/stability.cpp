#include "analysis/stability.h"

#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/balance.h"
#include "format/number_text.h"

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A singular value of a - λI counts as 0 below this many n eps of the largest
// one (or below the error of λ itself, whichever is larger).
constexpr double kRankSafety = 100.0;

enum class Side { kLeft, kAxis, kRight };

Side sideOf(const Eigenvalue& e) {
  if (e.value.real() > e.error) return Side::kRight;
  if (e.value.real() < -e.error) return Side::kLeft;
  return Side::kAxis;
}

// "-0.5", "+0.05", "+0.2 +/- 3j", "+/-2j": a real root or the upper one of a pair.
std::string poleText(std::complex<double> p, bool signed_) {
  std::string re = numberText(p.real(), kShortDigits);
  if (signed_ && p.real() > 0.0) re = "+" + re;
  if (p.imag() == 0.0) return re;
  const std::string im = numberText(std::fabs(p.imag()), kShortDigits) + "j";
  return p.real() == 0.0 ? "+/-" + im : re + " +/- " + im;
}

// The one with the largest real part.
const Eigenvalue& rightmost(const std::vector<Eigenvalue>& values) {
  return *std::max_element(values.begin(), values.end(), [](const auto& x, const auto& y) {
    return x.value.real() < y.value.real();
  });
}

// The eigenvalues on the axis as groups of one multiple eigenvalue each: those
// within their errors of each other, taken on the axis.
struct AxisPole {
  std::complex<double> at;  // on the axis
  int multiplicity = 0;
  double spread = 0.0;   // how far apart rounding put the members
  bool rounded = false;  // a real part other than 0 was taken as 0
};

std::vector<AxisPole> axisPoles(const std::vector<Eigenvalue>& axis) {
  std::vector<AxisPole> groups;
  std::vector<bool> taken(axis.size(), false);
  for (size_t k = 0; k < axis.size(); ++k) {
    if (taken[k]) continue;
    AxisPole group{{0.0, axis[k].value.imag()}, 0, 0.0, false};
    for (size_t l = k; l < axis.size(); ++l) {
      if (taken[l] ||
          std::abs(axis[l].value.imag() - axis[k].value.imag()) > axis[l].error + axis[k].error) {
        continue;
      }
      taken[l] = true;
      ++group.multiplicity;
      group.spread = std::max(group.spread, std::abs(axis[l].value - axis[k].value));
      group.rounded = group.rounded || axis[l].value.real() != 0.0;
    }
    groups.push_back(group);
  }
  return groups;
}

// The dimension of the null space of a - λI, λ known to `spread`: the
// members of a multiple eigenvalue with a full set of eigenvectors stay
// together, within rounding of a, while rounding splits those of a Jordan
// block by its square root or more; a - λI of a Jordan block has one
// singular value far above that.
Eigen::Index nullity(const Eigen::MatrixXd& a, std::complex<double> lambda, double spread) {
  const Eigen::Index n = a.rows();
  Eigen::MatrixXcd shifted =
      a.cast<std::complex<double>>() - lambda * Eigen::MatrixXcd::Identity(n, n);
  Eigen::BDCSVD<Eigen::MatrixXcd> svd(shifted);
  const auto& sigma = svd.singularValues();
  const double largest = sigma.size() ? sigma(0) : 0.0;
  const double tolerance = std::max(kRankSafety * static_cast<double>(n) * kEps * largest, spread);
  Eigen::Index zero = 0;
  for (Eigen::Index k = 0; k < sigma.size(); ++k) {
    if (sigma(k) <= tolerance) ++zero;
  }
  return zero;
}

// "pole at 0", "poles at 0 and +/-2j", "poles at 0 (2 times)", and ", within
// rounding of the axis" when a real part other than 0 was taken as 0.
std::string axisText(const std::vector<AxisPole>& poles) {
  std::string text;
  int count = 0;
  bool rounded = false;
  for (const AxisPole& pole : poles) {
    rounded = rounded || pole.rounded;
    if (pole.at.imag() < 0.0) continue;
    if (!text.empty()) text += " and ";
    text += poleText(pole.at, false);
    if (pole.multiplicity > 1) text += " (" + std::to_string(pole.multiplicity) + " times)";
    count += pole.multiplicity * (pole.at.imag() > 0.0 ? 2 : 1);
  }
  return (count > 1 ? "poles at " : "pole at ") + text +
         (rounded ? ", within rounding of the axis" : "");
}

}  // namespace

StabilityVerdict judgeStability(const Eigen::MatrixXd& a, const std::vector<Eigenvalue>& computed) {
  if (computed.empty()) return {Stability::kStable, "no poles"};
  // The members of a multiple eigenvalue by their mean, which rounding
  // leaves exact.
  std::vector<Eigenvalue> eigenvalues = computed;
  std::vector<std::complex<double>> values;
  std::vector<double> errors;
  for (const Eigenvalue& e : computed) {
    values.push_back(e.value);
    errors.push_back(e.error);
  }
  mergeMultipleRoots(values, errors);
  for (size_t k = 0; k < values.size(); ++k) eigenvalues[k].value = values[k];
  std::vector<Eigenvalue> right, axis;
  for (const Eigenvalue& e : eigenvalues) {
    Side side = sideOf(e);
    if (side == Side::kRight) right.push_back(e);
    if (side == Side::kAxis) axis.push_back(e);
  }
  if (!right.empty()) {
    const std::complex<double> p = rightmost(right).value;
    return {Stability::kUnstable, (p.imag() == 0.0 ? "pole at " : "poles at ") + poleText(p, true)};
  }
  if (axis.empty()) {
    const std::complex<double> p = rightmost(eigenvalues).value;
    return {Stability::kStable,
            (p.imag() == 0.0 ? "rightmost pole at " : "rightmost poles at ") + poleText(p, true)};
  }
  std::vector<AxisPole> poles = axisPoles(axis);
  Result<Eigen::MatrixXd> even = balancedMatrix(a);
  const Eigen::MatrixXd& balancedA = even.ok() ? *even : a;
  for (const AxisPole& pole : poles) {
    // x grows like t^(m-1) when an m-fold pole on the axis has fewer than m eigenvectors.
    if (pole.multiplicity == 1) continue;
    const Eigen::Index vectors = nullity(balancedA, pole.at, pole.spread);
    if (vectors < pole.multiplicity) {
      return {Stability::kUnstable, "pole at " + poleText(pole.at, false) + " of multiplicity " +
                                        std::to_string(pole.multiplicity) + " with " +
                                        std::to_string(vectors) + " eigenvector" +
                                        (vectors == 1 ? "" : "s")};
    }
  }
  return {Stability::kMarginal, axisText(poles)};
}

Result<StabilityVerdict> stabilityOf(const Eigen::MatrixXd& a) {
  auto values = eigenvaluesWithErrors(a);
  if (!values) return Failure{"LAPACK DGEEVX found no eigenvalues of a"};
  return judgeStability(a, *values);
}

std::string stabilityReason(const StabilityVerdict& verdict) {
  const char* word = verdict.stability == Stability::kStable     ? "stable"
                     : verdict.stability == Stability::kMarginal ? "marginally stable"
                                                                 : "unstable";
  return std::string(word) + ": " + verdict.detail;
}

const char* stabilityName(Stability stability) {
  switch (stability) {
    case Stability::kStable:
      return "stable";
    case Stability::kMarginal:
      return "marginal";
    case Stability::kUnstable:
      return "unstable";
  }
  return "unstable";
}
