#include "statespace/sections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Sections as they are formed, in the block's own coefficients.
struct Group {
  Polynomial den;
  Polynomial num{1.0};
  int room = 0;  // numerator degree it can still take
  // The size and degree of each denominator factor in it.
  std::vector<std::pair<double, int>> pieces;
};

int degreeOf(const Polynomial& p) { return static_cast<int>(p.size()) - 1; }

Polynomial factorPolynomial(const Factor& factor) {
  // A quadratic factor skipped has been reported when the block's
  // polynomials were multiplied out.
  std::ostringstream reported;
  Polynomial p{1.0};
  factor.accumulate(p, reported);
  return p;
}

// A numerator written with a zero leading coefficient is of lower degree.
void trimZeroLead(Polynomial& p) {
  while (p.size() > 1 && p.back() == 0.0) p.pop_back();
}

// How far a numerator of size `size` is from the poles of a group: the
// distances on a log scale, one for each degree. Roots at 0 are near all.
double cost(const Group& group, double size) {
  double sum = 0.0;
  for (const auto& [pieceSize, degree] : group.pieces)
    if (pieceSize > 0.0 && size > 0.0)
      sum += degree * std::fabs(std::log(pieceSize) - std::log(size));
  return sum;
}

// The part of that distance from poles above the numerator's size: how far
// a section with no room left falls below its feedthrough near the
// numerator's roots, which its output then has to cancel.
double costAbove(const Group& group, double size) {
  double sum = 0.0;
  for (const auto& [pieceSize, degree] : group.pieces)
    if (pieceSize > size && size > 0.0) sum += degree * (std::log(pieceSize) - std::log(size));
  return sum;
}

// The run of consecutive groups [first, first + length) with room for `p`
// that is nearest p, the shorter one at equal distance, then the earlier.
// A run that p would fill counts its distance above p twice.
std::pair<size_t, size_t> nearestRun(const std::vector<Group>& groups, const Polynomial& p) {
  const int degree = degreeOf(p);
  const double size = polynomialSize(p);
  std::pair<size_t, size_t> best{groups.size(), 0};
  double bestCost = std::numeric_limits<double>::infinity();
  for (size_t first = 0; first < groups.size(); ++first) {
    int room = 0;
    double sum = 0.0, above = 0.0;
    // A run with room to spare only adds distance when it grows.
    for (size_t last = first; last < groups.size() && room <= degree; ++last) {
      room += groups[last].room;
      sum += cost(groups[last], size);
      above += costAbove(groups[last], size);
      if (room < degree) continue;
      const double total = room == degree ? sum + above : sum;
      const size_t length = last - first + 1;
      if (total < bestCost || (total == bestCost && length < best.second)) {
        best = {first, length};
        bestCost = total;
      }
    }
  }
  return best;
}

// The group for `p`: the nearest run, made one group.
size_t groupFor(std::vector<Group>& groups, const Polynomial& p) {
  const auto [first, length] = nearestRun(groups, p);
  if (first == groups.size()) return first;  // not reached for a proper block
  Group& merged = groups[first];
  for (size_t k = first + 1; k < first + length; ++k) {
    merged.den = polyMult(merged.den, groups[k].den);
    merged.num = polyMult(merged.num, groups[k].num);
    merged.room += groups[k].room;
    merged.pieces.insert(merged.pieces.end(), groups[k].pieces.begin(), groups[k].pieces.end());
  }
  groups.erase(groups.begin() + first + 1, groups.begin() + first + length);
  return first;
}

// x / w^k, a division at a time, so that w^k itself never overflows.
double scaledDown(double x, double w, int k) {
  for (int i = 0; i < k; ++i) x /= w;
  return x;
}

bool allFinite(const Polynomial& p) {
  return std::all_of(p.begin(), p.end(), [](double c) { return std::isfinite(c); });
}

// The group in s/w, its numerator's largest coefficient made 1 by `gain`.
std::optional<Section> scaled(const Group& group, double& gain) {
  const int m = degreeOf(group.den);
  const double lead = group.den[m];
  Section section;
  section.size = polynomialSize(group.den);
  if (section.size == 0.0) section.size = polynomialSize(group.num);
  if (section.size == 0.0) section.size = 1.0;
  section.den.assign(m + 1, 0.0);
  section.num.assign(m + 1, 0.0);
  double largest = 0.0;
  for (int j = 0; j <= m; ++j) {
    section.den[j] = scaledDown(group.den[j] / lead, section.size, m - j);
    if (j < static_cast<int>(group.num.size())) {
      section.num[j] = scaledDown(group.num[j] / lead, section.size, m - j);
      largest = std::max(largest, std::fabs(section.num[j]));
    }
  }
  if (largest == 0.0 || !std::isfinite(largest)) return std::nullopt;
  for (double& c : section.num) c /= largest;
  gain *= largest;
  if (!std::isfinite(section.size) || !allFinite(section.den) || !allFinite(section.num))
    return std::nullopt;
  return section;
}

// The peak gain of the section's denominator alone, as the ordering counts it.
double peak(const Section& section) {
  if (section.den.size() != 3 || section.den[0] <= 0.0) return 1.0;
  const double zeta = section.den[1] / (2.0 * std::sqrt(section.den[0]));
  if (zeta >= std::sqrt(0.5)) return 1.0;
  if (zeta <= 0.0) return std::numeric_limits<double>::infinity();
  return 1.0 / (2.0 * zeta * std::sqrt(1.0 - zeta * zeta));
}

}  // namespace

double polynomialSize(const Polynomial& p) {
  const int d = degreeOf(p);
  double size = 0.0;
  for (int j = 0; j < d; ++j) {
    const double ratio = std::fabs(p[j] / p[d]);
    if (ratio > 0.0) size = std::max(size, std::pow(ratio, 1.0 / (d - j)));
  }
  return size;
}

std::optional<SectionPlan> planSections(const std::vector<Factor>& factors) {
  SectionPlan plan;
  std::vector<Group> groups;
  std::vector<Polynomial> numerators;
  for (const Factor& factor : factors) {
    Polynomial p = factorPolynomial(factor);
    const bool isNumerator = factor.kind <= kNumQuad;
    if (isNumerator) trimZeroLead(p);
    if (p.size() == 1) {
      plan.gain = isNumerator ? plan.gain * p[0] : plan.gain / p[0];
    } else if (isNumerator) {
      numerators.push_back(std::move(p));
    } else {
      const int degree = degreeOf(p);
      groups.push_back(Group{p, {1.0}, degree, {{polynomialSize(p), degree}}});
    }
  }
  std::stable_sort(numerators.begin(), numerators.end(),
                   [](const Polynomial& a, const Polynomial& b) { return a.size() > b.size(); });
  for (const Polynomial& p : numerators) {
    const size_t k = groupFor(groups, p);
    if (k == groups.size()) return std::nullopt;
    groups[k].num = polyMult(groups[k].num, p);
    groups[k].room -= degreeOf(p);
  }
  for (const Group& group : groups) {
    std::optional<Section> section = scaled(group, plan.gain);
    if (!section) return std::nullopt;
    plan.sections.push_back(std::move(*section));
  }
  if (!std::isfinite(plan.gain)) return std::nullopt;
  std::stable_sort(plan.sections.begin(), plan.sections.end(),
                   [](const Section& a, const Section& b) { return peak(a) < peak(b); });
  return plan;
}
