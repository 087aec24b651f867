// The generation sequence of a diagram, the connection matrix K, the
// elimination of the summers and the closed system.
#include <Eigen/LU>
#include <memory>
#include <ostream>

#include "diagram/blocks.h"
#include "statespace/state_eqns.h"
#include "transfer/factors.h"

namespace {

// The column of K that stands for the signal `source` delivers, or -1 for a
// block that delivers none.
int sourceColumn(const Block* source, short Nb, short Nr) {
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

void setEntry(Eigen::MatrixXd& K, int row, const Block* source, double value, short Nb, short Nr) {
  const int column = sourceColumn(source, Nb, Nr);
  if (column >= 0) K(row, column) = value;
}

// Row `row` of K holds its summer z with weight w; z = w*z + rest becomes
// z = rest / (1 - w). False when 1 - w is 0.
bool solveSelfTerm(Eigen::MatrixXd& K, Eigen::Index row, Eigen::Index column) {
  const double w = K(row, column);
  if (w == 0.0) return true;
  const double divisor = 1.0 - w;
  if (divisor == 0.0) return false;
  K.row(row) /= divisor;
  K(row, column) = 0.0;
  return true;
}

// Replaces the summer of `column` in row i by the combination in its own row.
void substitute(Eigen::MatrixXd& K, Eigen::Index i, Eigen::Index column, Eigen::Index rowPoint) {
  const double v = K(i, column);
  if (v == 0.0) return;
  for (Eigen::Index k = 0; k < K.cols(); ++k) K(i, k) = K(i, k) + v * K(rowPoint, k);
  K(i, column) = 0.0;
}

// One sweep over the summer columns, last to first, into rows firstRow up to
// the last. False when a summer loop has no solution.
bool eliminateSummers(Eigen::MatrixXd& K, short Ns, Eigen::Index firstRow) {
  const Eigen::Index nRows = K.rows();
  const Eigen::Index nColumns = K.cols();
  Eigen::Index rowPoint = nRows - 1;
  for (Eigen::Index j = nColumns - 1; j >= nColumns - Ns; --j, --rowPoint) {
    if (!solveSelfTerm(K, rowPoint, j)) return false;
    for (Eigen::Index i = nRows - 1; i >= firstRow; --i) substitute(K, i, j, rowPoint);
  }
  return true;
}

}  // namespace

Generation Blocks::generateStateEquations(const std::string& MATFileName, std::ostream& out,
                                          const std::optional<FileIdentity>& diagram) {
  if (!isComplete(out)) return Generation::kNotGenerated;

  const short n = static_cast<short>(numberOfStateVariables(out));
  const short Nb = static_cast<short>(numberOfBlocks(kFunctionKind));
  const short Nr = static_cast<short>(numberOfBlocks(kInputKind));
  const short Nc = static_cast<short>(numberOfBlocks(kOutputKind));
  const short Ns = static_cast<short>(numberOfBlocks(kSummerKind));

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
  setKValues(K, Nb, Nr, Nc, Ns);
  if (!S->calculate1(K)) return Generation::kUnsolvable;
  if (!S->calculate2()) return Generation::kUnsolvable;
  if (!S->saveMATLABFile(MATFileName, out, diagram)) return Generation::kNotGenerated;
  return Generation::kGenerated;
}

void Blocks::setKValues(Eigen::MatrixXd& K, short Nb, short Nr, short Nc, short Ns) const {
  K.setZero(Nb + Nc + Ns, Nb + Nr + Ns);
  for (const auto& theBlock : list) {
    switch (theBlock->kind) {
      case kFunctionKind:
        setEntry(K, theBlock->index, theBlock->i1, 1.0, Nb, Nr);
        break;
      case kOutputKind:
        setEntry(K, Nb + theBlock->index, theBlock->i1, 1.0, Nb, Nr);
        break;
      case kSummerKind: {
        const int signs[] = {theBlock->sign1, theBlock->sign2, theBlock->sign3};
        const Block* const inputs[] = {theBlock->i1, theBlock->i2, theBlock->i3};
        for (int k = 0; k < 3; ++k) {
          if (signs[k] == 0) continue;
          setEntry(K, Nb + Nc + theBlock->index, inputs[k], static_cast<double>(signs[k]), Nb, Nr);
        }
        break;
      }
      default:
        break;
    }
  }
}

bool StateEqns::calculate1(Eigen::MatrixXd& K) {
  // Summers into summers first, so that each summer row is left in terms of
  // FUNCTION outputs and INPUT signals only; then into every row.
  if (!eliminateSummers(K, Ns, Nb + Nc)) return false;
  if (!eliminateSummers(K, Ns, 0)) return false;

  E = K.block(0, 0, Nb, Nb);
  F = K.block(0, Nb, Nb, Nr);
  G = K.block(Nb, 0, Nc, Nb);
  H = K.block(Nb, Nb, Nc, Nr);
  return true;
}

bool StateEqns::calculate2() {
  Eigen::MatrixXd IDE = Eigen::MatrixXd::Identity(Nb, Nb);
  IDE = IDE - D * E;
  if (Nb > 0) {
    const Eigen::PartialPivLU<Eigen::MatrixXd> LUIDE(IDE);
    // Also false for a NaN estimate.
    if (!(1.0 + LUIDE.rcond() > 1.0)) return false;
    IDE = LUIDE.inverse();
  }

  const Eigen::MatrixXd BE = B * E;
  const Eigen::MatrixXd BEI = BE * IDE;
  // Ap = A + BEI*C, summed in place: an n x n temporary would double the
  // work for a large diagram.
  Ap = A;
  Ap.noalias() += BEI * C;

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

void StateEqns::showResults(std::ostream& out) const {
  const char* const labels[] = {"\nAp:\n", "\nBp:\n", "\nGp:\n", "\nHp:\n"};
  const Eigen::MatrixXd* const results[] = {&Ap, &Bp, &Gp, &Hp};
  for (int k = 0; k < 4; ++k) {
    out << labels[k];
    printMatrix(out, *results[k]);
  }
  out << std::flush;
}
