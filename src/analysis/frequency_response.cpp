#include "analysis/frequency_response.h"

#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/balance.h"
#include "analysis/slicot.h"
#include "analysis/zpk.h"
#include "format/number_text.h"

namespace {

using Complex = std::complex<double>;

// Up to this many states each frequency gets a complex LU of jwI - a on the
// balanced system: it keeps the exact zeros of a diagram's sparse, graded
// matrices, where the orthogonal Hessenberg reduction mixes fast states with
// slow ones (0.04 dB lost at -296 dB far down a stiff low-pass, where the LU
// is exact to the last digits). Larger systems get TB05AD's single reduction,
// which keeps them fast.
constexpr int kLuStates = 100;

// G(jw) - d from a complex LU of jwI - a; nothing when that is exactly
// singular, jw a pole. Full pivoting with a threshold of 0 counts a pivot as
// zero only when it is exactly 0.
std::optional<Eigen::MatrixXcd> luAt(const StateSpace& system, double w) {
  Eigen::MatrixXcd h = -system.a.cast<Complex>();
  h.diagonal().array() += Complex(0.0, w);
  Eigen::FullPivLU<Eigen::MatrixXcd> lu(h);
  lu.setThreshold(0.0);
  if (!lu.isInvertible()) return std::nullopt;
  return Eigen::MatrixXcd(system.c * lu.solve(system.b.cast<Complex>()));
}

// TB05AD's working storage, sized once for the balanced system, which it
// reduces to Hessenberg form on the first call.
class Tb05ad {
 public:
  explicit Tb05ad(const StateSpace& s)
      : system(s),
        n(s.states()),
        m(s.inputs()),
        p(s.outputs()),
        ld(std::max<FortranInt>(n, 1)),
        ldp(std::max<FortranInt>(p, 1)),
        a(padded(s.a, ld, n)),
        b(padded(s.b, ld, m)),
        c(padded(s.c, ldp, n)),
        g(static_cast<size_t>(ldp) * std::max<FortranInt>(m, 1)),
        hinvb(static_cast<size_t>(ld) * std::max<FortranInt>(m, 1)),
        evre(ld),
        evim(ld),
        iwork(ld),
        ldwork(std::max<FortranInt>(1, n - 1 + std::max({n, m, p}))),
        dwork(ldwork),
        lzwork(std::max<FortranInt>(1, n * n)),
        zwork(lzwork) {}

  // G(jw) - d (p x m); nothing when jw is a pole of a exactly.
  std::optional<Eigen::MatrixXcd> at(double w) {
    if (n == 0) return Eigen::MatrixXcd::Zero(p, m);
    const Complex freq(0.0, w);
    double rcond = 0.0;
    FortranInt info = 0;
    // TB05AD's own balancing is not used: it permutes b and c out of step
    // with a when a has isolated eigenvalues (an integrator), and the
    // response comes out wrong. The system is balanced already.
    tb05ad_("N", first ? "G" : "H", &n, &m, &p, &freq, a.data(), &ld, b.data(), &ld, c.data(), &ldp,
            &rcond, g.data(), &ldp, evre.data(), evim.data(), hinvb.data(), &ld, iwork.data(),
            dwork.data(), &ldwork, zwork.data(), &lzwork, &info, 1, 1);
    first = false;
    if (info == 0)
      return Eigen::MatrixXcd(Eigen::Map<Eigen::MatrixXcd>(g.data(), ldp, m).topRows(p));
    // TB05AD declines within rounding of a pole (its condition estimate
    // below eps); an LU with full pivoting still answers unless jwI - a is
    // exactly singular, and the answer is then judged like any other.
    return luAt(system, w);
  }

 private:
  // A copy with leading dimension `rows` of at least 1, as Fortran wants even
  // for an empty matrix.
  static std::vector<double> padded(const Eigen::MatrixXd& x, FortranInt rows, FortranInt cols) {
    std::vector<double> data(static_cast<size_t>(rows) * std::max<FortranInt>(cols, 1), 0.0);
    for (Eigen::Index j = 0; j < x.cols(); ++j) {
      for (Eigen::Index i = 0; i < x.rows(); ++i) data[i + j * rows] = x(i, j);
    }
    return data;
  }

  const StateSpace& system;
  const FortranInt n, m, p, ld, ldp;
  std::vector<double> a, b, c;
  std::vector<Complex> g, hinvb;
  std::vector<double> evre, evim;
  std::vector<FortranInt> iwork;
  const FortranInt ldwork;
  std::vector<double> dwork;
  const FortranInt lzwork;
  std::vector<Complex> zwork;
  bool first = true;
};

// The channels that are 0 at every s: d(i, j) = 0 and c_i a^k b_j = 0 for
// every k < n, exactly. A diagram gives such exact zeros to an output that
// an input never reaches; the Hessenberg reduction would blur them into
// rounding noise, drawn at -300 dB. Column j*p + i as in the response.
std::vector<bool> zeroChannels(const StateSpace& system) {
  const int n = system.states(), m = system.inputs(), p = system.outputs();
  std::vector<bool> zero(static_cast<size_t>(m) * p);
  for (int j = 0; j < m; ++j) {
    Eigen::ArrayXd reached = system.d.col(j).cwiseAbs().array();
    Eigen::VectorXd x = system.b.col(j);
    for (int k = 0; k < n && (reached == 0).any() && (x.array() != 0).any(); ++k) {
      reached += (system.c * x).cwiseAbs().array();
      x = system.a * x;
    }
    for (int i = 0; i < p; ++i) zero[j * p + i] = reached(i) == 0;
  }
  return zero;
}

// The complex samples, row k at w(k), column j*p + i; a row of NaNs where
// jw(k) is a pole.
struct Samples {
  Eigen::MatrixXcd g;
  std::vector<bool> onPole;
  std::vector<bool> zero;
};

Result<Samples> hessenbergSamples(const StateSpace& system, const Eigen::VectorXd& w) {
  const int m = system.inputs(), p = system.outputs();
  Result<BalancedSystem> even = balanced(system);
  if (!even.ok()) return even.failure();
  std::optional<Tb05ad> hessenberg;
  if (system.states() > kLuStates) hessenberg.emplace(even->system);
  Samples samples{Eigen::MatrixXcd(w.size(), m * p), std::vector<bool>(w.size(), false),
                  zeroChannels(system)};
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    std::optional<Eigen::MatrixXcd> g = hessenberg ? hessenberg->at(w(k))
                                        : system.states() == 0
                                            ? Eigen::MatrixXcd(Eigen::MatrixXcd::Zero(p, m))
                                            : luAt(even->system, w(k));
    if (!g) {
      samples.onPole[k] = true;
      samples.g.row(k).setConstant(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    *g += system.d;
    samples.g.row(k) = Eigen::Map<Eigen::RowVectorXcd>(g->data(), m * p);
  }
  for (int column = 0; column < m * p; ++column) {
    if (samples.zero[column]) samples.g.col(column).setZero();
  }
  return samples;
}

FrequencyResponse bode(const Samples& samples, const Eigen::VectorXd& w) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  FrequencyResponse response{w, Eigen::MatrixXd(w.size(), samples.g.cols()),
                             Eigen::MatrixXd(w.size(), samples.g.cols())};
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    for (Eigen::Index column = 0; column < samples.g.cols(); ++column) {
      const Complex value = samples.g(k, column);
      const bool pole = samples.onPole[k] && !samples.zero[column];
      response.magnitudeDb(k, column) = pole ? inf : 20.0 * std::log10(std::abs(value));
      response.phaseDeg(k, column) =
          pole || value == 0.0 ? nan : std::arg(value) * 180.0 / EIGEN_PI;
    }
  }
  for (Eigen::Index column = 0; column < samples.g.cols(); ++column) {
    unwrapDegrees(response.phaseDeg.col(column));
  }
  return response;
}

std::string channelName(const std::vector<std::string>& names, int p, int column) {
  if (static_cast<size_t>(column) < names.size()) return names[column];
  return "y" + std::to_string(column % p + 1) + "/u" + std::to_string(column / p + 1);
}

std::string dbText(Complex g) {
  return numberText(20.0 * std::log10(std::abs(g)), kShortDigits) + " dB";
}

// Why the sample of `column` at w is not vouched for, or nothing when it is.
std::optional<std::string> objection(Complex hessenberg, Complex product, bool onPole) {
  if (onPole || !std::isfinite(hessenberg.real()) || !std::isfinite(hessenberg.imag())) {
    return std::string("it is not finite (a pole on the imaginary axis)");
  }
  if (!std::isfinite(product.real()) || !std::isfinite(product.imag())) {
    return std::string("its zero-pole-gain form is not finite there");
  }
  if (std::abs(hessenberg - product) <= kVouchedAgreement * std::abs(hessenberg)) {
    return std::nullopt;
  }
  return "two evaluations disagree (" + dbText(hessenberg) + " and " + dbText(product) +
         "): it is lost in rounding";
}

}  // namespace

Result<FrequencyResponse> vouchedFrequencyResponse(const StateSpace& system,
                                                   const Eigen::VectorXd& w,
                                                   const std::vector<std::string>& channels) {
  const int m = system.inputs(), p = system.outputs();
  Result<Samples> samples = hessenbergSamples(system, w);
  if (!samples.ok()) return samples.failure();
  Result<ZpkMatrix> zpk = minimalZpk(system);
  if (!zpk.ok()) return zpk.failure();
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    for (int column = 0; column < m * p; ++column) {
      if (samples->zero[column]) continue;
      const Complex product = zpk->channel(column % p, column / p).at(Complex(0.0, w(k)));
      std::optional<std::string> why =
          objection(samples->g(k, column), product, samples->onPole[k]);
      if (why) {
        return Failure{"cannot vouch for " + channelName(channels, p, column) +
                       " at w = " + numberText(w(k), kShortDigits) + " rad/s: " + *why};
      }
    }
  }
  return bode(*samples, w);
}

FrequencyResponse frequencyResponse(const StateSpace& system, const Eigen::VectorXd& w) {
  Result<Samples> samples = hessenbergSamples(system, w);
  if (samples.ok()) return bode(*samples, w);
  // Balancing fails only on arguments that cannot occur here; no sample then.
  const Eigen::Index columns = static_cast<Eigen::Index>(system.inputs()) * system.outputs();
  return {w, Eigen::MatrixXd::Constant(w.size(), columns, std::nan("")),
          Eigen::MatrixXd::Constant(w.size(), columns, std::nan(""))};
}

Eigen::VectorXd logSpaced(double low, double high, int n) {
  Eigen::VectorXd w(n);
  const double first = std::log10(low), last = std::log10(high);
  for (int k = 0; k < n; ++k) w(k) = std::pow(10.0, first + (last - first) * k / (n - 1));
  w(0) = low;
  w(n - 1) = high;
  return w;
}

void unwrapDegrees(Eigen::Ref<Eigen::VectorXd> phase) {
  double previous = std::numeric_limits<double>::quiet_NaN();
  for (Eigen::Index k = 0; k < phase.size(); ++k) {
    if (std::isnan(phase(k))) continue;
    if (!std::isnan(previous)) phase(k) -= 360.0 * std::round((phase(k) - previous) / 360.0);
    previous = phase(k);
  }
}
