// The generation sequence of a diagram, the connection matrix K, the
// summers solved out of it and the closed system.
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>

#include "diagram/blocks.h"
#include "statespace/inverse.h"
#include "statespace/large_matrix.h"
#include "statespace/state_eqns.h"
#include "statespace/sum_product.h"
#include "transfer/factors.h"

namespace {

// The column of K that stands for the signal `source` delivers, or -1 for a
// block that delivers none.
Eigen::Index sourceColumn(const Block* source, Eigen::Index Nb, Eigen::Index Nr) {
  if (source == nullptr) return -1;
  switch (source->kind) {
    case kFunctionKind:
      return source->index;
    case kInputKind:
      return Nb + source->index;
    case kSummerKind:
      return Nb + Nr + source->index;
    default:
      return -1;
  }
}

// A block that one summer names more than once counts each time.
void addEntry(double* K, Eigen::Index nRows, Eigen::Index row, const Block* source, double value,
              Eigen::Index Nb, Eigen::Index Nr) {
  const Eigen::Index column = sourceColumn(source, Nb, Nr);
  if (column >= 0) K[indx(row, column, nRows)] += value;
}

}  // namespace

Generation Blocks::generateStateEquations(const std::string& MATFileName, std::ostream& out,
                                          const std::optional<FileIdentity>& diagram,
                                          const SignalNames* names) {
  if (!isComplete(out)) return Generation::kNotGenerated;

  const Eigen::Index n = numberOfStateVariables(out);
  const Eigen::Index Nb = numberOfBlocks(kFunctionKind);
  const Eigen::Index Nr = numberOfBlocks(kInputKind);
  const Eigen::Index Nc = numberOfBlocks(kOutputKind);
  const Eigen::Index Ns = numberOfBlocks(kSummerKind);

  // Consecutive runs of state variables, in list order.
  int accum = 0;
  for (const auto& theBlock : list) {
    if (theBlock->kind != kFunctionKind) continue;
    theBlock->p->calcPoly(numerator, out);
    theBlock->p->calcPoly(denominator, out);
    theBlock->n_index = accum;
    accum += static_cast<int>(theBlock->p->denDegree);
  }

  S = std::make_unique<StateEqns>(n, Nb, Nr, Nc, Ns);
  // Every block is installed, so that each reports its own problem.
  bool allInstalled = true;
  for (const auto& theBlock : list) {
    if (theBlock->kind == kFunctionKind && !S->installBlock(*theBlock, out)) allInstalled = false;
  }
  if (!allInstalled) return Generation::kNotGenerated;

  Eigen::MatrixXd K(Nb + Nc + Ns, Nb + Nr + Ns);
  setKValues(K.data(), Nb, Nr, Nc, Ns);
  if (!S->calculate1(K)) return Generation::kUnsolvable;
  if (!S->calculate2()) return Generation::kUnsolvable;
  if (!S->resultsFinite()) {
    out << "//ERROR: state equations out of range" << std::endl;
    return Generation::kNotGenerated;
  }
  if (!S->saveMATLABFile(MATFileName, out, diagram, names)) return Generation::kNotGenerated;
  return Generation::kGenerated;
}

void Blocks::setKValues(double* K, Eigen::Index Nb, Eigen::Index Nr, Eigen::Index Nc,
                        Eigen::Index Ns) const {
  const Eigen::Index nRows = Nb + Nc + Ns;
  std::fill_n(K, nRows * (Nb + Nr + Ns), 0.0);
  for (const auto& theBlock : list) {
    switch (theBlock->kind) {
      case kFunctionKind:
        addEntry(K, nRows, theBlock->index, theBlock->i1, 1.0, Nb, Nr);
        break;
      case kOutputKind:
        addEntry(K, nRows, Nb + theBlock->index, theBlock->i1, 1.0, Nb, Nr);
        break;
      case kSummerKind:
        for (const SummerInput& input : theBlock->summerInputs()) {
          if (input.sign == 0) continue;
          addEntry(K, nRows, Nb + Nc + theBlock->index, input.from, static_cast<double>(input.sign),
                   Nb, Nr);
        }
        break;
      default:
        break;
    }
  }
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
