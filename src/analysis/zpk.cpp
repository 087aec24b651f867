#include "analysis/zpk.h"

#include <Eigen/LU>
#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/balance.h"
#include "analysis/eigenvalues.h"
#include "format/number_text.h"

std::complex<double> Zpk::at(std::complex<double> s) const {
  std::complex<double> value = gain;
  for (const auto& z : zeros) value *= s - z;
  for (const auto& p : poles) value /= s - p;
  return value;
}

double dcGain(const Zpk& channel) {
  for (const auto& p : channel.poles) {
    if (p == 0.0) return std::numeric_limits<double>::infinity();
  }
  return channel.at(0.0).real();
}

namespace {

using Complex = std::complex<double>;

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A safety factor on the rounding error of c_i b_j.
constexpr double kFeedthroughSafety = 100.0;
// A safety factor on the rounding error of a Markov parameter.
constexpr double kMarkovSafety = 10.0;
// Newton steps polishing a root.
constexpr int kNewtonSteps = 4;
// Roots closer than this many times their error are one multiple root.
constexpr double kSeparation = 100.0;
// A pole whose error is below this share of its distance from the imaginary
// axis moves the response on the axis by less than that share: polished
// enough.
constexpr double kExactEnough = 1e-12;
// The share of the response by which a form may depart from it, and at how
// many frequencies from a hundredth of its slowest root to a hundred times
// its fastest it is compared.
constexpr double kFormAgreement = 1e-6;
constexpr int kFormFrequencies = 40;

// d with every element that rounding alone could have made set to 0: one far
// below n eps of |c_i| |b_j| of the balanced system (of the original one,
// whose companion forms may hold 1e18, that would take real feedthroughs
// away), of the rest of the channel at s = j|a|, beyond all its dynamics, or
// of the largest element of d, the feedthroughs the solve of the loops
// combined. A feedthrough of 1e-16 that such a solve left behind where the
// diagram has none would give the channel as many zeros as poles, the extra
// ones at 1e8 and beyond, where the doubles of the system do not place them.
Eigen::MatrixXd negligibleAsZero(const StateSpace& balanced) {
  Eigen::MatrixXd d = balanced.d;
  const double rounding = kFeedthroughSafety * balanced.states() * kEps;
  Eigen::MatrixXd beyond = Eigen::MatrixXd::Zero(d.rows(), d.cols());
  if (balanced.states() > 0) {
    const double speed = std::max(balanced.a.lpNorm<1>(), 1.0);
    Eigen::MatrixXcd h = -balanced.a.cast<Complex>();
    h.diagonal().array() += Complex(0.0, speed);
    beyond = (balanced.c.cast<Complex>() * h.partialPivLu().solve(balanced.b.cast<Complex>()))
                 .cwiseAbs();
  }
  for (Eigen::Index i = 0; i < d.rows(); ++i) {
    for (Eigen::Index j = 0; j < d.cols(); ++j) {
      const double scale = std::max({balanced.c.row(i).norm() * balanced.b.col(j).norm(),
                                     beyond(i, j), balanced.d.cwiseAbs().maxCoeff()});
      if (std::abs(d(i, j)) <= rounding * scale) d(i, j) = 0.0;
    }
  }
  return d;
}

// The states of channel (i, j) that input j reaches and output i sees along
// the elements of a, b and c that are not 0 exactly: the others leave the
// channel as it is, exactly (those reached form an invariant subspace, and
// so do those not seen among them). A diagram gives such exact zeros to
// every block an input does not pass through.
std::vector<Eigen::Index> structuralStates(const StateSpace& s, int i, int j) {
  const Eigen::Index n = s.a.rows();
  std::vector<bool> reached(n), seen(n);
  for (Eigen::Index k = 0; k < n; ++k) {
    reached[k] = s.b(k, j) != 0.0;
    seen[k] = s.c(i, k) != 0.0;
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (Eigen::Index k = 0; k < n; ++k) {
      for (Eigen::Index l = 0; l < n; ++l) {
        if (s.a(k, l) == 0.0) continue;
        if (reached[l] && !reached[k]) grew = reached[k] = true;
        if (seen[k] && !seen[l]) grew = seen[l] = true;
      }
    }
  }
  std::vector<Eigen::Index> states;
  for (Eigen::Index k = 0; k < n; ++k) {
    if (reached[k] && seen[k]) states.push_back(k);
  }
  return states;
}

// Channel (i, j) on `states`, a single-input single-output system.
StateSpace channelSystem(const StateSpace& s, const Eigen::MatrixXd& d, int i, int j,
                         const std::vector<Eigen::Index>& states) {
  const Eigen::Index n = static_cast<Eigen::Index>(states.size());
  StateSpace sub{Eigen::MatrixXd(n, n), Eigen::MatrixXd(n, 1), Eigen::MatrixXd(1, n),
                 Eigen::MatrixXd::Constant(1, 1, d(i, j))};
  for (Eigen::Index k = 0; k < n; ++k) {
    for (Eigen::Index l = 0; l < n; ++l) sub.a(k, l) = s.a(states[k], states[l]);
    sub.b(k, 0) = s.b(states[k], j);
    sub.c(0, k) = s.c(i, states[k]);
  }
  return sub;
}

// The relative degree r of a channel and its leading coefficient, the first
// Markov parameter that is not 0: d for r = 0, c a^(r-1) b after. One counts
// as 0 when it is within the rounding error of computing it, kMarkovSafety
// n eps (|c| |a|^(r-1) |b|), as an exact 0 of the diagram would be; or when
// its term of the expansion G(s) = d + c b / s + c a b / s^2 + ... at
// s = j|a|, beyond all the dynamics, is below n eps of G there: then it
// shapes G nowhere (the terms after it only grow towards lower frequencies),
// and taking it would put zeros at 1e8 and beyond, held by a coefficient of
// 1e-16 that a solve left in b or c. The vectors are rescaled at each step
// so that the powers of a cannot overflow. Nothing when every one is 0: the
// channel is 0.
struct Leading {
  int degree = 0;
  double coefficient = 0.0;
};

std::optional<Leading> leading(const StateSpace& s) {
  if (s.d(0, 0) != 0.0) return Leading{0, s.d(0, 0)};
  const Eigen::Index n = s.a.rows();
  const double rounding = kMarkovSafety * static_cast<double>(n) * kEps;
  const double speed = std::max(s.a.lpNorm<1>(), 1.0);
  Eigen::MatrixXcd h = -s.a.cast<Complex>();
  h.diagonal().array() += Complex(0.0, speed);
  const double beyond =
      n > 0 ? std::abs((s.c.cast<Complex>() * h.partialPivLu().solve(s.b.cast<Complex>()))(0, 0))
            : 0.0;
  const Eigen::MatrixXd absA = s.a.cwiseAbs();
  Eigen::VectorXd v = s.b.col(0), bound = v.cwiseAbs();
  double factor = 1.0;  // v and bound are a^k b and |a|^k |b| over factor
  double term = 1.0;    // 1 / speed^(k+1) over factor
  for (Eigen::Index k = 0; k < n; ++k) {
    const double value = s.c.row(0).dot(v);
    term /= speed;
    const bool exact = std::abs(value) <= rounding * s.c.row(0).cwiseAbs().dot(bound);
    const bool shapes = std::abs(value) * term > rounding * beyond;
    if (!exact && shapes) return Leading{static_cast<int>(k) + 1, value * factor};
    v = s.a * v;
    bound = absA * bound;
    const double size = bound.maxCoeff();
    if (!(size > 0.0)) break;
    const double step = std::ldexp(1.0, -std::ilogb(size));
    v *= step;
    bound *= step;
    factor /= step;
    term /= step;
  }
  return std::nullopt;
}

struct Roots {
  std::vector<Complex> values;
  std::vector<double> errors;
};

// The zeros of a single-input single-output channel of relative degree r:
// the eigenvalues of its zero dynamics, a + b f on the states that the
// output does not see in its first r - 1 derivatives (V, where c a^k x = 0
// for k < r), with f = -c a^r / (c a^(r-1) b) holding the output at 0; f
// keeps V invariant, and what a + b f does there is what the channel does
// when its output is held at 0. For r = 0, a - b c / d on every state. V
// is the orthogonal complement of an orthonormal basis of c, c a, ...,
// c a^(r-1) built by Arnoldi's method (the rows themselves turn towards the
// fastest mode, as in the power method, and lose the others); the
// eigenvalues come from LAPACK with their errors (eigenvaluesWithErrors). The
// only decision, r, is made on the Markov parameters relative to their own
// rounding (leading): SLICOT's TB04CD makes it with one absolute tolerance
// for both the relative degree and the states to drop, and on stiff
// channels no tolerance gets both right.
std::optional<Roots> zeroDynamics(const StateSpace& s, const Leading& lead) {
  const Eigen::Index n = s.a.rows(), r = lead.degree;
  Eigen::MatrixXd closed = s.a;
  Eigen::MatrixXd basis = Eigen::MatrixXd::Zero(n, r);  // orthonormal, spans c a^k
  if (r == 0) {
    closed -= s.b * s.c / s.d(0, 0);
  } else {
    // Arnoldi on the rows: q_k is c a^k made orthogonal to the q before it.
    Eigen::VectorXd q = s.c.transpose();
    for (Eigen::Index k = 0; k < r; ++k) {
      if (k > 0) q = s.a.transpose() * basis.col(k - 1);
      for (int pass = 0; pass < 2; ++pass) {
        q -= basis.leftCols(k) * (basis.leftCols(k).transpose() * q);
      }
      basis.col(k) = q / q.norm();
    }
    // On V, c a^r x and c a^(r-1) b are the last q's a x and b times one
    // factor, the part of c a^(r-1) along it; so f is that q's.
    const Eigen::RowVectorXd last = basis.col(r - 1).transpose();
    closed -= s.b * (last * s.a) / last.dot(s.b.col(0));
  }
  Eigen::MatrixXd v = Eigen::MatrixXd::Identity(n, n);
  if (r > 0) {
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(basis);
    v = qr.householderQ() * Eigen::MatrixXd::Identity(n, n);
  }
  const Eigen::MatrixXd onV = v.rightCols(n - r);
  auto values = eigenvaluesWithErrors(onV.transpose() * closed * onV);
  if (!values || !closed.allFinite()) return std::nullopt;
  Roots zeros;
  for (const Eigenvalue& e : *values) {
    zeros.values.push_back(e.value);
    zeros.errors.push_back(e.error);
  }
  return zeros;
}

// A channel at z: G(z) and G'(z) = -c (zI - a)^-2 b.
struct Local {
  Complex value, slope;
  bool finite = false;
  double terms = 0.0;  // |c| |x| + |d|, the size of what value sums
};

Local localAt(const StateSpace& s, Complex z) {
  Eigen::MatrixXcd h = -s.a.cast<Complex>();
  h.diagonal().array() += z;
  const Eigen::PartialPivLU<Eigen::MatrixXcd> lu(h);
  const Eigen::VectorXcd x = lu.solve(s.b.cast<Complex>());
  // y^T = (zI - a)^-T c^T from the same factors: P (zI - a) = L U.
  const Eigen::MatrixXcd& factors = lu.matrixLU();
  Eigen::VectorXcd w =
      factors.triangularView<Eigen::Upper>().transpose().solve(s.c.transpose().cast<Complex>());
  w = factors.triangularView<Eigen::UnitLower>().transpose().solve(w);
  const Eigen::RowVectorXcd y = (lu.permutationP().transpose() * w).transpose();
  Local at;
  at.value = (s.c.cast<Complex>() * x).value() + s.d(0, 0);
  at.slope = -(y * x).value();
  at.finite = x.allFinite() && y.allFinite();
  at.terms = (s.c.cwiseAbs() * x.cwiseAbs()).value() + std::abs(s.d(0, 0));
  return at;
}

// The zero z polished by Newton's method on G, a real one kept real, while
// each step makes |G| smaller: the last digits that the zero dynamics lose
// to its basis and its feedback (2.5e-13 of a zero at -18.85 beside poles
// of 1e4).
Complex refinedZero(const StateSpace& s, Complex z) {
  Local at = localAt(s, z);
  for (int step = 0; step < kNewtonSteps && at.finite && std::abs(at.slope) > 0.0; ++step) {
    Complex next = z - at.value / at.slope;
    if (z.imag() == 0.0) next = next.real();
    const Local there = localAt(s, next);
    if (!there.finite || !(std::abs(there.value) < std::abs(at.value))) break;
    z = next;
    at = there;
  }
  return z;
}

// The pole p polished by Newton's method on 1/G, a real one kept real, while
// each step makes |G| larger: LAPACK's eigenvalues of a stiff matrix are
// exact to eps |a_bal| (2.7e-11 beside poles of 6000), and a slow lightly
// damped pair at 0.0158 rad/s 7e-5 from the axis then puts the response at
// its peak off by 4e-7; the LU of the balanced system resolves the pole to
// its last digits. A pole that the channel barely sees stays as it is.
Complex refinedPole(const StateSpace& s, Complex p) {
  Local at = localAt(s, p);
  for (int step = 0; step < kNewtonSteps && at.finite && std::abs(at.slope) > 0.0; ++step) {
    Complex next = p + at.value / at.slope;
    if (p.imag() == 0.0) next = next.real();
    const Local there = localAt(s, next);
    if (!there.finite || !(std::abs(there.value) > std::abs(at.value))) break;
    p = next;
    at = there;
  }
  return p;
}

void erase(Roots& roots, size_t k, size_t count) {
  roots.values.erase(roots.values.begin() + k, roots.values.begin() + k + count);
  roots.errors.erase(roots.errors.begin() + k, roots.errors.begin() + k + count);
}

// Whether roots.values[k] is the upper one of a conjugate pair (the next one).
bool upperOfPair(const Roots& roots, size_t k) {
  return roots.values[k].imag() > 0.0 && k + 1 < roots.values.size();
}

// Removes each zero that has a pole within the sum of their errors, the
// nearest one: a real zero with a real pole, a complex pair with a pair.
void cancel(Roots& zeros, Roots& poles) {
  size_t k = 0;
  while (k < zeros.values.size()) {
    const Complex z = zeros.values[k];
    const size_t width = upperOfPair(zeros, k) ? 2 : 1;
    std::optional<size_t> match;
    for (size_t l = 0; l < poles.values.size(); ++l) {
      const Complex p = poles.values[l];
      const bool sameKind = width == 2 ? upperOfPair(poles, l) : p.imag() == 0.0;
      const double distance = std::abs(z - p);
      if (sameKind && distance <= zeros.errors[k] + poles.errors[l] &&
          (!match || distance < std::abs(z - poles.values[*match]))) {
        match = l;
      }
    }
    if (!match) {
      k += width;
      continue;
    }
    erase(zeros, k, width);
    erase(poles, *match, width);
  }
}

// Whether another root lies within kSeparation times the error of roots[k]:
// rounding splits a multiple root into members whose sum and products stay
// exact while each one is off, and Newton's method would move one of them
// alone.
bool clustered(const Roots& roots, size_t k) {
  for (size_t l = 0; l < roots.values.size(); ++l) {
    const bool partner =
        (l == k + 1 || l + 1 == k) && roots.values[l] == std::conj(roots.values[k]);
    if (l != k && !partner &&
        std::abs(roots.values[l] - roots.values[k]) <= kSeparation * roots.errors[k]) {
      return true;
    }
  }
  return false;
}

// Every simple root polished by `refine`, the lower one of a pair as the
// conjugate of the upper; with `sure`, only those whose error is not yet far
// below their distance from the imaginary axis, where the response beside
// them could feel it.
template <typename Refine>
void polish(Roots& roots, Refine refine, bool sure = false) {
  for (size_t k = 0; k < roots.values.size(); ++k) {
    const bool pair = upperOfPair(roots, k);
    const bool exactEnough =
        sure && roots.errors[k] <= kExactEnough * std::abs(roots.values[k].real());
    if (!clustered(roots, k) && !exactEnough) roots.values[k] = refine(roots.values[k]);
    if (pair) {
      roots.values[k + 1] = std::conj(roots.values[k]);
      ++k;
    }
  }
}

// Channel (i, j) of the balanced system `s` with d as it is to count, the
// errors of its roots, and why the form cannot be vouched for, if it cannot.
struct ChannelZpk {
  Zpk zpk;
  RootErrors errors;
  std::string departure;
};

// The frequencies at which a form is compared with its channel: log-spaced
// over the magnitudes of its roots, and two decades beyond. Roots below
// sqrt(eps) |a| are left out: there rounding splits a multiple root at 0
// (a double zero at 0 comes out at +/- 1e-7j beside poles of 360 rad/s),
// and neither the form nor the LU resolves the response below them.
std::vector<double> formFrequencies(const Zpk& form, double norm) {
  const double resolved = std::sqrt(kEps) * norm;
  double low = 1.0, high = 1.0;
  bool first = true;
  for (const auto* roots : {&form.zeros, &form.poles}) {
    for (const Complex& r : *roots) {
      if (std::abs(r) <= resolved) continue;
      low = first ? std::abs(r) : std::min(low, std::abs(r));
      high = first ? std::abs(r) : std::max(high, std::abs(r));
      first = false;
    }
  }
  std::vector<double> w;
  const double from = std::log10(low / 100.0), to = std::log10(high * 100.0);
  for (int k = 0; k < kFormFrequencies; ++k) {
    w.push_back(std::pow(10.0, from + (to - from) * k / (kFormFrequencies - 1)));
  }
  return w;
}

// Empty when `form` is the response of the channel `s` within kFormAgreement
// at every frequency where the LU of jw - a resolves it: where its terms
// cancel to within their rounding (below a double zero at 0, say, 1e-46
// out of terms of 1e-2), the response is not known well enough to judge by.
std::string departure(const StateSpace& s, const Zpk& form) {
  const double rounding = kMarkovSafety * static_cast<double>(s.states()) * kEps;
  for (double w : formFrequencies(form, s.a.lpNorm<1>())) {
    const Local exact = localAt(s, Complex(0.0, w));
    const Complex value = form.at(Complex(0.0, w));
    if (!exact.finite || !std::isfinite(std::abs(exact.value))) continue;
    if (rounding * exact.terms > 1e-3 * kFormAgreement * std::abs(exact.value)) continue;
    if (std::abs(value - exact.value) <= kFormAgreement * std::abs(exact.value)) continue;
    return "its zero-pole-gain form is " + numberText(std::abs(value), kShortDigits) + " at " +
           numberText(w, kShortDigits) + " rad/s, its response " +
           numberText(std::abs(exact.value), kShortDigits) + ": the form cannot be vouched for";
  }
  return {};
}

Result<ChannelZpk> channelZpk(const StateSpace& s, const Eigen::MatrixXd& d, int i, int j,
                              const ShownForm& shown) {
  const StateSpace sub = channelSystem(s, d, i, j, structuralStates(s, i, j));
  const std::optional<Leading> lead = leading(sub);
  ChannelZpk channel;
  if (!lead) return channel;  // 0 at every s
  channel.zpk.gain = lead->coefficient;
  if (sub.states() == 0) return channel;
  auto eigenvalues = eigenvaluesWithErrors(sub.a);
  if (!eigenvalues) return Failure{"LAPACK DGEEVX found no eigenvalues of a"};
  Roots poles;
  for (const Eigenvalue& e : *eigenvalues) {
    poles.values.push_back(e.value);
    poles.errors.push_back(e.error);
  }
  std::optional<Roots> zeros = zeroDynamics(sub, *lead);
  if (!zeros) return Failure{"LAPACK DGEEVX found no zeros"};
  cancel(*zeros, poles);
  polish(*zeros, [&sub](Complex z) { return refinedZero(sub, z); });
  // An eigenvalue's error bound is sure; a zero's leaves out what the zero
  // dynamics lose in its basis, so every zero is polished.
  polish(
      poles, [&sub](Complex p) { return refinedPole(sub, p); }, true);
  channel.zpk.zeros = zeros->values;
  channel.zpk.poles = poles.values;
  channel.errors = {zeros->errors, poles.errors};
  if (shown) shown(channel.zpk, channel.errors);
  channel.departure = departure(sub, channel.zpk);
  return channel;
}

}  // namespace

Result<ZpkMatrix> minimalZpk(const StateSpace& system, const ShownForm& shown) {
  ZpkMatrix result;
  const int m = system.inputs(), p = system.outputs();
  result.outputs = p;
  result.inputs = m;
  Result<BalancedSystem> even = balanced(system);
  if (!even.ok()) return even.failure();
  const StateSpace& s = even->system;
  const Eigen::MatrixXd d = negligibleAsZero(s);
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < p; ++i) {
      Result<ChannelZpk> channel = channelZpk(s, d, i, j, shown);
      if (!channel.ok()) return channel.failure();
      result.channels.push_back(channel->zpk);
      result.errors.push_back(channel->errors);
      result.departures.push_back(channel->departure);
    }
  }
  return result;
}
