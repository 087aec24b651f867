#include "analysis/frequency_response.h"

#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/slicot.h"

namespace {

// Up to this many states each frequency gets a complex LU of jwI - a: it
// keeps the exact zeros of a diagram's sparse matrices, and with them digits
// that a Hessenberg reduction loses where jwI - a is nearly singular (the low
// frequencies of a loop with two integrators: 1e-8 against 1e-13). Larger
// systems get TB05AD's single reduction, which keeps them fast.
constexpr int kLuStates = 100;

// G(jw) - d from a complex LU of jwI - a; false when that is singular, jw a
// pole. Full pivoting with a threshold of 0 counts a pivot as zero only
// when it is exactly 0.
bool luAt(const StateSpace& system, double w, Eigen::MatrixXcd& g) {
  if (system.states() == 0) {
    g.setZero(system.outputs(), system.inputs());
    return true;
  }
  Eigen::MatrixXcd h = -system.a.cast<std::complex<double>>();
  h.diagonal().array() += std::complex<double>(0.0, w);
  Eigen::FullPivLU<Eigen::MatrixXcd> lu(h);
  lu.setThreshold(0.0);
  if (!lu.isInvertible()) return false;
  g = system.c * lu.solve(system.b.cast<std::complex<double>>());
  return true;
}

// TB05AD's working storage, sized once for the system.
class Tb05ad {
 public:
  explicit Tb05ad(const StateSpace& system)
      : n(system.states()),
        m(system.inputs()),
        p(system.outputs()),
        ld(std::max<FortranInt>(n, 1)),
        ldp(std::max<FortranInt>(p, 1)),
        a(padded(system.a, ld, n)),
        b(padded(system.b, ld, m)),
        c(padded(system.c, ldp, n)),
        g(static_cast<size_t>(ldp) * std::max<FortranInt>(m, 1)),
        hinvb(static_cast<size_t>(ld) * std::max<FortranInt>(m, 1)),
        evre(ld),
        evim(ld),
        iwork(ld),
        ldwork(std::max<FortranInt>(1, n - 1 + std::max({n, m, p}))),
        dwork(ldwork),
        lzwork(std::max<FortranInt>(1, n * n)),
        zwork(lzwork) {
    // Balanced first: the companion forms of a diagram's blocks hold
    // coefficients of very different sizes, and the Hessenberg reduction
    // loses digits to them.
    double maxred = 0.0;
    std::vector<double> scale(ld);
    FortranInt info = 0;
    tb01id_("A", &n, &m, &p, &maxred, a.data(), &ld, b.data(), &ld, c.data(), &ldp, scale.data(),
            &info, 1);
  }

  // G(jw) into `out` (p x m); false when jw is too near a pole.
  bool at(double w, Eigen::MatrixXcd& out) {
    const std::complex<double> freq(0.0, w);
    double rcond = 0.0;
    FortranInt info = 0;
    // The first call reduces a to Hessenberg form. TB05AD's own balancing
    // is not used: it permutes b and c out of step with a when a has
    // isolated eigenvalues (an integrator), and the response comes out wrong.
    tb05ad_("N", first ? "G" : "H", &n, &m, &p, &freq, a.data(), &ld, b.data(), &ld, c.data(), &ldp,
            &rcond, g.data(), &ldp, evre.data(), evim.data(), hinvb.data(), &ld, iwork.data(),
            dwork.data(), &ldwork, zwork.data(), &lzwork, &info, 1, 1);
    first = false;
    if (info == 2) return false;
    out = Eigen::Map<Eigen::MatrixXcd>(g.data(), ldp, m).topRows(p);
    return true;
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

  const FortranInt n, m, p, ld, ldp;
  std::vector<double> a, b, c;
  std::vector<std::complex<double>> g, hinvb;
  std::vector<double> evre, evim;
  std::vector<FortranInt> iwork;
  const FortranInt ldwork;
  std::vector<double> dwork;
  const FortranInt lzwork;
  std::vector<std::complex<double>> zwork;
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

}  // namespace

FrequencyResponse frequencyResponse(const StateSpace& system, const Eigen::VectorXd& w) {
  const int m = system.inputs(), p = system.outputs();
  const Eigen::Index count = w.size();
  FrequencyResponse response;
  response.w = w;
  response.magnitudeDb.resize(count, m * p);
  response.phaseDeg.resize(count, m * p);
  if (m * p == 0) return response;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::optional<Tb05ad> tb05ad;
  if (system.states() > kLuStates) tb05ad.emplace(system);
  Eigen::MatrixXcd g(p, m);
  for (Eigen::Index k = 0; k < count; ++k) {
    if (!(tb05ad ? tb05ad->at(w(k), g) : luAt(system, w(k), g))) {
      response.magnitudeDb.row(k).setConstant(std::numeric_limits<double>::infinity());
      response.phaseDeg.row(k).setConstant(nan);
      continue;
    }
    g += system.d;
    for (int j = 0; j < m; ++j) {
      for (int i = 0; i < p; ++i) {
        std::complex<double> value = g(i, j);
        response.magnitudeDb(k, j * p + i) = 20.0 * std::log10(std::abs(value));
        response.phaseDeg(k, j * p + i) = value == 0.0 ? nan : std::arg(value) * 180.0 / EIGEN_PI;
      }
    }
  }
  std::vector<bool> zero = zeroChannels(system);
  for (int column = 0; column < m * p; ++column) {
    if (zero[column]) {
      response.magnitudeDb.col(column).setConstant(-std::numeric_limits<double>::infinity());
      response.phaseDeg.col(column).setConstant(nan);
    }
    unwrapDegrees(response.phaseDeg.col(column));
  }
  return response;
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
