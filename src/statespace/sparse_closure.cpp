#include "statespace/sparse_closure.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "statespace/inverse.h"
#include "statespace/large_matrix.h"
#include "statespace/sparse_inverse.h"
#include "statespace/state_eqns.h"

namespace {

using Triplets = std::vector<Eigen::Triplet<double>>;

// Rows of K: FUNCTION inputs u, OUTPUT signals c, SUMMER outputs z; columns:
// FUNCTION outputs y, INPUT signals r, SUMMER outputs z.
enum Row { kU, kC, kZ };
enum Column { kY, kR, kZColumn };

// K cut into its nine parts, each numbered within its own signals.
struct Wiring {
  SparseMatrix K[3][3];
  const SparseMatrix& operator()(Row row, Column column) const { return K[row][column]; }
};

SparseMatrix fromTriplets(Eigen::Index rows, Eigen::Index cols, const Triplets& elements) {
  SparseMatrix m(rows, cols);
  // Elements at one place add up, as they do in K.
  m.setFromTriplets(elements.begin(), elements.end());
  return m;
}

SparseMatrix identity(Eigen::Index size) {
  SparseMatrix m(size, size);
  m.setIdentity();
  return m;
}

// The part of K's rows or columns that `index` falls in, and its place there.
int part(int index, int first, int second, int& local) {
  if (index < first) {
    local = index;
    return 0;
  }
  if (index < first + second) {
    local = index - first;
    return 1;
  }
  local = index - first - second;
  return 2;
}

Wiring split(const std::vector<Connection>& connections, const StateEqns& S) {
  const int rows[] = {S.Nb, S.Nc, S.Ns}, columns[] = {S.Nb, S.Nr, S.Ns};
  Triplets parts[3][3];
  for (const Connection& k : connections) {
    int row = 0, column = 0;
    const int rowPart = part(k.row, S.Nb, S.Nc, row);
    const int columnPart = part(k.column, S.Nb, S.Nr, column);
    parts[rowPart][columnPart].emplace_back(row, column, k.value);
  }
  Wiring wiring;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) wiring.K[i][j] = fromTriplets(rows[i], columns[j], parts[i][j]);
  }
  return wiring;
}

// D's diagonal.
Eigen::VectorXd feedthroughs(const StateEqns& S) {
  Eigen::VectorXd d = Eigen::VectorXd::Zero(S.Nb);
  for (const auto& element : S.placed.D) d(element.row()) = element.value();
  return d;
}

// M = I - (D*Kuy, D*Kuz; Kzy, Kzz), over the unknowns w = (y; z).
SparseMatrix signalMatrix(const Wiring& K, const Eigen::VectorXd& d, int Nb, int Ns) {
  Triplets elements;
  for (int i = 0; i < Nb + Ns; ++i) elements.emplace_back(i, i, 1.0);
  const Row rows[] = {kU, kZ};
  const Column columns[] = {kY, kZColumn};
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      const SparseMatrix& part = K(rows[a], columns[b]);
      for (Eigen::Index j = 0; j < part.outerSize(); ++j) {
        for (SparseMatrix::InnerIterator it(part, j); it; ++it) {
          const double gain = rows[a] == kU ? d(it.row()) : 1.0;
          elements.emplace_back(a * Nb + it.row(), b * Nb + it.col(), -gain * it.value());
        }
      }
    }
  }
  SparseMatrix M = fromTriplets(Nb + Ns, Nb + Ns, elements);
  M.makeCompressed();
  return M;
}

// I - Kzz factored, or null when it is singular.
std::unique_ptr<SparseLU> regularSummers(const Wiring& K, int Ns) {
  SparseMatrix X = identity(Ns) - K(kZ, kZColumn);
  X.makeCompressed();
  std::unique_ptr<SparseLU> lu = factorSparse(X);
  if (!lu || !regularCondition(1.0 / (oneNorm(X) * inverseOneNorm(*lu, Ns)))) return nullptr;
  return lu;
}

// |I - D*E|_1, with E = Kuy + Kuz*(I - Kzz)^-1*Kzy formed a few columns at a
// time; nothing when an element of E or of I - D*E is not finite.
std::optional<double> feedthroughNorm(const Wiring& K, const Eigen::VectorXd& d,
                                      const SparseLU* summers, int Nb) {
  double norm = 0.0;
  for (int first = 0; first < Nb; first += kColumnsAtOnce) {
    const int width = std::min<int>(kColumnsAtOnce, Nb - first);
    Eigen::MatrixXd E = K(kU, kY).middleCols(first, width);
    if (summers) {
      const Eigen::MatrixXd fed = K(kZ, kY).middleCols(first, width);
      E += K(kU, kZColumn) * summers->solve(fed);
    }
    Eigen::MatrixXd IDE = -(d.asDiagonal() * E);
    for (int k = 0; k < width; ++k) IDE(first + k, k) += 1.0;
    if (!E.allFinite() || !IDE.allFinite()) return std::nullopt;
    norm = std::max(norm, oneNorm(IDE));
  }
  return norm;
}

// What I - D*E comes to.
enum class Feedthrough { kRegular, kSingular, kNotFinite };

Feedthrough judgeFeedthrough(const Wiring& K, const Eigen::VectorXd& d, const SparseLU* summers,
                             const SparseLU& signals, int Nb) {
  // D*E is then exactly zero, and I - D*E the identity.
  if ((d.array() == 0.0).all()) return Feedthrough::kRegular;
  const std::optional<double> norm = feedthroughNorm(K, d, summers, Nb);
  if (!norm) return Feedthrough::kNotFinite;
  const double rcond = 1.0 / (*norm * inverseOneNorm(signals, Nb));
  return regularCondition(rcond) ? Feedthrough::kRegular : Feedthrough::kSingular;
}

// Every result of the size it has, and NaN: there is no loop gain to judge.
void setNotFinite(StateEqns& S) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  S.Ap.setConstant(S.n, S.n, nan);
  S.Bp.setConstant(S.n, S.Nr, nan);
  S.Gp.setConstant(S.Nc, S.n, nan);
  S.Hp.setConstant(S.Nc, S.Nr, nan);
}

// The unknowns w for the right-hand sides `rhs`, and the FUNCTION inputs and
// the OUTPUT signals they give: u = Kuw*w, c = Kcw*w.
struct Solved {
  Eigen::MatrixXd u, c;
};

Solved solveFor(const Wiring& K, const SparseLU& signals, const Eigen::MatrixXd& rhs, int Nb,
                int Ns) {
  const Eigen::MatrixXd w = signals.solve(rhs);
  Solved solved;
  solved.u = K(kU, kY) * w.topRows(Nb) + K(kU, kZColumn) * w.bottomRows(Ns);
  solved.c = K(kC, kY) * w.topRows(Nb) + K(kC, kZColumn) * w.bottomRows(Ns);
  return solved;
}

// Ap = A + B*du/dx and Gp = dc/dx, for x the unit states a few at a time:
// then w solves M*w = (C*x; 0).
void formStateColumns(StateEqns& S, const Wiring& K, const SparseLU& signals) {
  const SparseMatrix A = fromTriplets(S.n, S.n, S.placed.A);
  const SparseMatrix B = fromTriplets(S.n, S.Nb, S.placed.B);
  const SparseMatrix C = fromTriplets(S.Nb, S.n, S.placed.C);
  resizeBacked(S.Ap, S.n, S.n);
  S.Gp.resize(S.Nc, S.n);
  Eigen::MatrixXd rhs;
  for (int first = 0; first < S.n; first += kColumnsAtOnce) {
    const int width = std::min<int>(kColumnsAtOnce, S.n - first);
    rhs.setZero(S.Nb + S.Ns, width);
    rhs.topRows(S.Nb) = C.middleCols(first, width);
    const Solved solved = solveFor(K, signals, rhs, S.Nb, S.Ns);
    S.Ap.middleCols(first, width) = B * solved.u;
    for (int j = first; j < first + width; ++j) {
      for (SparseMatrix::InnerIterator it(A, j); it; ++it) S.Ap(it.row(), j) += it.value();
    }
    S.Gp.middleCols(first, width) = solved.c;
  }
}

// Bp = B*du/dr and Hp = dc/dr, for r the unit inputs a few at a time: then w
// solves M*w = (D*Kur*r; Kzr*r), and u and c take Kur*r and Kcr*r besides.
void formInputColumns(StateEqns& S, const Wiring& K, const Eigen::VectorXd& d,
                      const SparseLU& signals) {
  const SparseMatrix B = fromTriplets(S.n, S.Nb, S.placed.B);
  const SparseMatrix DKur = d.asDiagonal() * K(kU, kR);
  S.Bp.resize(S.n, S.Nr);
  S.Hp.resize(S.Nc, S.Nr);
  Eigen::MatrixXd rhs;
  for (int first = 0; first < S.Nr; first += kColumnsAtOnce) {
    const int width = std::min<int>(kColumnsAtOnce, S.Nr - first);
    rhs.resize(S.Nb + S.Ns, width);
    rhs.topRows(S.Nb) = DKur.middleCols(first, width);
    rhs.bottomRows(S.Ns) = K(kZ, kR).middleCols(first, width);
    Solved solved = solveFor(K, signals, rhs, S.Nb, S.Ns);
    solved.u += K(kU, kR).middleCols(first, width);
    S.Bp.middleCols(first, width) = B * solved.u;
    S.Hp.middleCols(first, width) = solved.c + Eigen::MatrixXd(K(kC, kR).middleCols(first, width));
  }
}

// INPUT blocks wired straight to OUTPUT blocks and nothing else: no unknowns.
void formFeedthroughOnly(StateEqns& S, const Wiring& K) {
  S.Ap.resize(0, 0);
  S.Bp.resize(0, S.Nr);
  S.Gp.resize(S.Nc, 0);
  S.Hp = K(kC, kR);
}

}  // namespace

bool closeSparse(StateEqns& S, const std::vector<Connection>& connections) {
  const Wiring K = split(connections, S);
  if (S.Nb + S.Ns == 0) {
    formFeedthroughOnly(S, K);
    return true;
  }
  const Eigen::VectorXd d = feedthroughs(S);
  if (!d.allFinite()) {
    setNotFinite(S);
    return true;
  }
  std::unique_ptr<SparseLU> summers;
  if (S.Ns > 0) {
    summers = regularSummers(K, S.Ns);
    if (!summers) return false;
  }
  const std::unique_ptr<SparseLU> signals = factorSparse(signalMatrix(K, d, S.Nb, S.Ns));
  if (!signals) return false;
  switch (judgeFeedthrough(K, d, summers.get(), *signals, S.Nb)) {
    case Feedthrough::kSingular:
      return false;
    case Feedthrough::kNotFinite:
      setNotFinite(S);
      return true;
    case Feedthrough::kRegular:
      break;
  }
  formStateColumns(S, K, *signals);
  formInputColumns(S, K, d, *signals);
  return true;
}
