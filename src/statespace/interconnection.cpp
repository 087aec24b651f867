// The generation sequence of a diagram, the connection matrix K, the
// summers solved out of it and the closed system.
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>

#include "diagram/blocks.h"
#include "statespace/connections.h"
#include "statespace/inverse.h"
#include "statespace/large_matrix.h"
#include "statespace/sparse_closure.h"
#include "statespace/state_eqns.h"
#include "statespace/sum_product.h"
#include "transfer/factors.h"

namespace {

// The most blocks a diagram could have before the limits could be lifted:
// within them every result keeps the bytes it always had. Beyond them the
// connection matrix and the inverses would grow with the square of the
// blocks, and the work with the cube.
constexpr size_t kDenseBlocks = 8;

}  // namespace

Generation Blocks::generateStateEquations(const std::string& MATFileName, std::ostream& out,
                                          const std::optional<FileIdentity>& diagram,
                                          const SignalNames* names) {
  const Generation solved = solveStateEquations(out);
  if (solved != Generation::kGenerated) return solved;
  if (!S->saveMATLABFile(MATFileName, out, diagram, names)) return Generation::kNotGenerated;
  return Generation::kGenerated;
}

Generation Blocks::solveStateEquations(std::ostream& out) {
  if (!isComplete(out)) return Generation::kNotGenerated;

  const int n = numberOfStateVariables(out);
  const int Nb = numberOfBlocks(kFunctionKind);
  const int Nr = numberOfBlocks(kInputKind);
  const int Nc = numberOfBlocks(kOutputKind);
  const int Ns = numberOfBlocks(kSummerKind);

  // Consecutive runs of state variables, in list order.
  int accum = 0;
  for (const auto& theBlock : list) {
    if (theBlock->kind != kFunctionKind) continue;
    theBlock->p->calcPoly(numerator, out);
    theBlock->p->calcPoly(denominator, out);
    theBlock->n_index = accum;
    accum += static_cast<int>(theBlock->p->denDegree);
  }

  const Storage storage = entries() <= kDenseBlocks ? Storage::kDense : Storage::kSparse;
  S = std::make_unique<StateEqns>(n, Nb, Nr, Nc, Ns, storage);
  // Every block is installed, so that each reports its own problem.
  bool allInstalled = true;
  for (const auto& theBlock : list) {
    if (theBlock->kind == kFunctionKind && !S->installBlock(*theBlock, out)) allInstalled = false;
  }
  if (!allInstalled) return Generation::kNotGenerated;

  if (storage == Storage::kSparse) {
    if (!closeSparse(*S, connectionsOf(*this, SignalCounts{Nb, Nr, Nc, Ns})))
      return Generation::kUnsolvable;
  } else {
    Eigen::MatrixXd K(Nb + Nc + Ns, Nb + Nr + Ns);
    setKValues(K.data(), Nb, Nr, Nc, Ns);
    if (!S->calculate1(K)) return Generation::kUnsolvable;
    if (!S->calculate2()) return Generation::kUnsolvable;
  }
  if (!S->resultsFinite()) {
    out << "//ERROR: state equations out of range" << std::endl;
    return Generation::kNotGenerated;
  }
  return Generation::kGenerated;
}

void Blocks::setKValues(double* K, std::ptrdiff_t Nb, std::ptrdiff_t Nr, std::ptrdiff_t Nc,
                        std::ptrdiff_t Ns) const {
  const SignalCounts counts{static_cast<int>(Nb), static_cast<int>(Nr), static_cast<int>(Nc),
                            static_cast<int>(Ns)};
  const Eigen::Index nRows = counts.rows();
  std::fill_n(K, nRows * counts.columns(), 0.0);
  // A block that one summer names more than once counts each time.
  for (const Connection& c : connectionsOf(*this, counts))
    K[indx(c.row, c.column, nRows)] += c.value;
}

bool StateEqns::calculate1(Eigen::MatrixXd& K) {
  // (u; c; z) = K*(y; r; z): the summer rows z = Kz*(y; r) + Kzz*z give
  // z = (I - Kzz)^-1 * Kz*(y; r), which goes into every row.
  const Eigen::Index nOuter = Nb + Nc, nSources = Nb + Nr;
  const auto summerColumns = K.rightCols(Ns);
  const std::optional<Eigen::MatrixXd> solve =
      regularInverse(Eigen::MatrixXd::Identity(Ns, Ns) - summerColumns.bottomRows(Ns));
  if (!solve) return false;
  const Eigen::MatrixXd summers = *solve * K.bottomLeftCorner(Ns, nSources);
  K.topLeftCorner(nOuter, nSources) += summerColumns.topRows(nOuter) * summers;
  K.bottomLeftCorner(Ns, nSources) = summers;
  K.rightCols(Ns).setZero();

  E = K.block(0, 0, Nb, Nb);
  F = K.block(0, Nb, Nb, Nr);
  G = K.block(Nb, 0, Nc, Nb);
  H = K.block(Nb, Nb, Nc, Nr);
  return true;
}

bool StateEqns::calculate2() {
  Eigen::MatrixXd IDE = Eigen::MatrixXd::Identity(Nb, Nb);
  IDE = IDE - D * E;
  if (IDE.allFinite()) {
    const std::optional<Eigen::MatrixXd> inverse = regularInverse(IDE);
    if (!inverse) return false;
    IDE = *inverse;
  } else {
    // A feedthrough out of range: there is no loop gain to judge. Every
    // result then takes the NaN, as each passes through IDE.
    IDE.setConstant(std::numeric_limits<double>::quiet_NaN());
  }

  const Eigen::MatrixXd BE = B * E;
  const Eigen::MatrixXd BEI = BE * IDE;
  sumWithProduct(A, BEI, C, Ap);

  Eigen::MatrixXd BEID = BEI * D;
  BEID = BEID + B;
  Bp = BEID * F;

  const Eigen::MatrixXd GI = G * IDE;
  Gp = GI * C;

  const Eigen::MatrixXd GID = GI * D;
  const Eigen::MatrixXd GIDF = GID * F;
  Hp = GIDF + H;
  return true;
}

bool StateEqns::resultsFinite() const {
  return allFiniteFast(Ap) && Bp.allFinite() && Gp.allFinite() && Hp.allFinite();
}

void StateEqns::showResults(std::ostream& out) const {
  const char* const labels[] = {"\nAp:\n", "\nBp:\n", "\nGp:\n", "\nHp:\n"};
  const Eigen::MatrixXd* const results[] = {&Ap, &Bp, &Gp, &Hp};
  for (int k = 0; k < 4; ++k) {
    out << labels[k];
    printMatrix(out, *results[k]);
  }
  out << std::flush;
}
