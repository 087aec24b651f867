/*
 * Turns each block's transfer function into its entries of the state equations' A, B, C and D. The
 * constructor sets the sizes and the storage, then installBlock is called for a block: it
 * multiplies out the factors, checks the polynomials, and places either a chain of sections or the
 * companion form of the polynomials. Every entry goes through place, which writes to the dense
 * matrix or to a triplet list. All checks come before the first placement, so a refused block
 * leaves no entries behind. Polynomials are held constant term first throughout.
 */
#include "statespace/state_eqns.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <vector>

#include "diagram/block.h"
#include "statespace/large_matrix.h"
#include "statespace/section_chain.h"
#include "statespace/sections.h"
#include "transfer/factors.h"

namespace {

// Below this a leading coefficient counts as zero.
double zeroBound() { return pow(10.0, -306.0); }

bool allFinite(const Polynomial& poly) {
  return std::all_of(poly.begin(), poly.end(), [](double c) { return std::isfinite(c); });
}

void printNamed(std::ostream& out, const char* label, const Eigen::MatrixXd& m) {
  out << label;
  printMatrix(out, m);
}

}  // namespace

StateEqns::StateEqns(int nin, int Nbin, int Nrin, int Ncin, int Nsin, Storage storageIn,
                     Realisation realisationIn)
    : n(nin),
      Nb(Nbin),
      Nr(Nrin),
      Nc(Ncin),
      Ns(Nsin),
      storage(storageIn),
      realisation(realisationIn) {
  // Sparse storage leaves the dense matrices unsized, as place then writes to the lists alone.
  if (storage == Storage::kSparse) return;
  B.setZero(nin, Nbin);
  C.setZero(Nbin, nin);
  D.setZero(Nbin, Nbin);
  E.setZero(Nbin, Nbin);
  F.setZero(Nbin, Nrin);
  G.setZero(Ncin, Nbin);
  H.setZero(Ncin, Nrin);
  // A takes megabytes for a large diagram.
  resizeBacked(A, nin, nin);
  // Blocks write only their own entries, so everything else has to be zero beforehand.
  A.setZero();
}

// An element should be placed once only: a second value would replace the first in the matrix but
// stand beside it in the list.
void StateEqns::place(Eigen::MatrixXd& m, std::vector<Eigen::Triplet<double>>& list, int i, int j,
                      double value) {
  if (storage == Storage::kSparse) {
    list.emplace_back(i, j, value);
  } else {
    m(i, j) = value;
  }
}

bool StateEqns::installBlock(Block& theBlock, std::ostream& out) {
  if (!theBlock.p) return false;
  Factors& theFactors = *theBlock.p;
  // Both products are formed before the degrees and coefficients below are read.
  theFactors.calcPoly(numerator, out);
  theFactors.calcPoly(denominator, out);
  const Polynomial& numPoly = theFactors.numPoly;
  const Polynomial& denPoly = theFactors.denPoly;
  const unsigned nNumCoefs = theFactors.numDegree + 1;
  const unsigned nDenCoefs = theFactors.denDegree + 1;
  const int theIndex = theBlock.index;
  const int theN_index = theBlock.n_index;

  // A numerator of higher degree than the denominator would need derivatives of the input, which
  // A, B, C and D cannot express.
  if (nNumCoefs > nDenCoefs) {
    out << " rational polynomial problem in StateEqns\n" << std::flush;
    return false;
  }
  // Every placement divides by the leading denominator coefficient.
  if (std::fabs(denPoly[theFactors.denDegree]) < zeroBound()) {
    out << " leading coefficient is zero in StateEqns::installBlock\n" << std::flush;
    return false;
  }
  // The product of the factors overflowed.
  if (!allFinite(numPoly) || !allFinite(denPoly)) {
    out << "//ERROR: coefficient out of range in FUNCTION " << theBlock.name << std::endl;
    return false;
  }
  // When no section chain can be used, nothing has been placed yet, so the polynomial form can
  // take over.
  if (realisation == Realisation::kFactors && installSections(theBlock)) return true;
  if (nNumCoefs == nDenCoefs) {
    // A feedthrough term first, then a strictly proper remainder.
    std::vector<double> quotient(nNumCoefs), remainder(nNumCoefs);
    polydiv(numPoly.data(), nNumCoefs, denPoly.data(), nDenCoefs, quotient.data(),
            remainder.data());
    // For (2s + 3) / (s + 4) the quotient is 2 and the remainder -5, giving D = 2, B = 1, C = -5
    // and A = -4. A pure gain has one coefficient above and below, so only D receives an entry.
    installPolyInD(quotient.data(), theIndex);
    installPolyInB(denPoly.data(), nDenCoefs, theIndex, theN_index);
    installPolyInC(remainder.data(), nNumCoefs - 1, theIndex, theN_index);
    installPolyInA(denPoly.data(), nDenCoefs, theN_index);
    return true;
  }
  installPolyInB(denPoly.data(), nDenCoefs, theIndex, theN_index);
  installPolyInC(numPoly.data(), nNumCoefs, theIndex, theN_index);
  installPolyInA(denPoly.data(), nDenCoefs, theN_index);
  return true;
}

bool StateEqns::installSections(const Block& theBlock) {
  const std::optional<SectionPlan> plan = planSections(theBlock.p->factors());
  if (!plan) return false;
  const ChainModel model = chainModel(*plan);
  // The polynomial form uses denDegree states from n_index on. A chain with another number of
  // states would not fit that range, and is refused before anything is placed.
  if (!model.finite() || model.states != static_cast<int>(theBlock.p->denDegree)) return false;
  const int k = theBlock.n_index;
  for (const Eigen::Triplet<double>& t : model.A)
    place(A, placed.A, k + t.row(), k + t.col(), t.value());
  for (const auto& [state, value] : model.B) place(B, placed.B, k + state, theBlock.index, value);
  for (const auto& [state, value] : model.C) place(C, placed.C, theBlock.index, k + state, value);
  place(D, placed.D, theBlock.index, theBlock.index, model.D);
  return true;
}

// Companion form: each state is the derivative of the one before, and the last row holds the
// negated coefficients over the leading one. The denominator s^2 + 3s + 2, stored as 2, 3, 1,
// gives the rows 0, 1 and -2, -3. A constant denominator has no states.
void StateEqns::installPolyInA(const double* poly, unsigned ncoefs, int n_indx) {
  const int N = static_cast<int>(ncoefs) - 1;
  if (N <= 0) return;
  const int k = n_indx;
  for (int i = 0; i <= N - 2; ++i) place(A, placed.A, k + i, k + i + 1, 1.0);
  for (int i = 0; i <= N - 1; ++i) place(A, placed.A, k + N - 1, k + i, -poly[i] / poly[N]);
}

// The input drives the last state only. Dividing by the leading coefficient here lets C take the
// numerator unscaled: 6 / (2s + 4) gives B = 0.5, C = 6 and A = -2.
void StateEqns::installPolyInB(const double* poly, unsigned ncoefs, int indx, int n_indx) {
  if (ncoefs <= 1) return;
  const int N = static_cast<int>(ncoefs) - 1;
  place(B, placed.B, n_indx + N - 1, indx, 1.0 / poly[N]);
}

// State i stands for the i-th power of s, so the coefficients go in as they are. There may be no
// more of them than the block has states, or the row would run past the block's own columns.
void StateEqns::installPolyInC(const double* poly, unsigned ncoefs, int indx, int n_indx) {
  for (unsigned i = 0; i < ncoefs; ++i)
    place(C, placed.C, indx, n_indx + static_cast<int>(i), poly[i]);
}

// With equal degrees the quotient is a constant, so its first coefficient is the whole
// feedthrough.
void StateEqns::installPolyInD(const double* poly, int indx) {
  place(D, placed.D, indx, indx, poly[0]);
}

void StateEqns::show(std::ostream& out) const {
  printNamed(out, "\nA:\n", A);
  printNamed(out, "\nB:\n", B);
  printNamed(out, "\nC:\n", C);
  printNamed(out, "\nD:\n", D);
  out << "Hit a key> " << std::flush;
  char key;
  // Blocks until a character arrives; white space is skipped, so Enter alone does not continue.
  std::cin >> key;
  printNamed(out, "\nE:\n", E);
  printNamed(out, "\nF:\n", F);
  printNamed(out, "\nG:\n", G);
  printNamed(out, "\nH:\n", H);
  out << std::flush;
}

// Divides u by v, whose last coefficient must not be zero. Both q and r need room for nucoefs
// values, as both are filled to u's length. With no coefficients in u or v they are left
// untouched.
void polydiv(const double* u, unsigned nucoefs, const double* v, unsigned nvcoefs, double* q,
             double* r) {
  if (nucoefs == 0 || nvcoefs == 0) return;
  const int n = static_cast<int>(nucoefs) - 1;
  const int nv = static_cast<int>(nvcoefs) - 1;
  for (int i = 0; i <= n; ++i) {
    r[i] = u[i];
    q[i] = 0.0;
  }
  // Works from the highest power down. For u = 3, 2 and v = 4, 1 the single step gives q[0] = 2 /
  // 1 and r[0] = 3 - 2 * 4 = -5.
  for (int k = n - nv; k >= 0; --k) {
    q[k] = r[nv + k] / v[nv];
    for (int i = nv + k - 1; i >= k; --i) r[i] = r[i] - q[k] * v[i - k];
  }
  // A divisor of higher degree leaves u whole as the remainder.
  if (nv <= n) r[nv] = 0.0;
}

void coutpoly(const double* poly, unsigned ncoefs, std::ostream& out) {
  out << "\n";
  // Prints the highest power first. The unsigned counter stays one above the index, as a test for
  // i >= 0 would never fail.
  for (unsigned i = ncoefs; i > 0; --i) out << poly[i - 1] << "  ";
  out << "\n" << std::flush;
}

// Position in column-major storage, counted from zero: row 1, column 2 of a matrix with 3 rows is
// element 7.
Eigen::Index indx(Eigen::Index i, Eigen::Index j, Eigen::Index nrows) { return i + j * nrows; }

void printMatrix(std::ostream& out, const Eigen::MatrixXd& m) {
  // Elements keep the width the stream was given; the counts never take it.
  const std::streamsize width = out.width(0);
  out << static_cast<unsigned>(m.rows()) << "x" << static_cast<unsigned>(m.cols()) << " [\n";
  for (Eigen::Index i = 0; i < m.rows(); ++i) {
    for (Eigen::Index j = 0; j < m.cols(); ++j) {
      if (j > 0) out << " ";
      // The stream drops its width after each number or string, so it is set again for each
      // element, and after the separator, which would otherwise use it up.
      out.width(width);
      out << m(i, j);
    }
    out << "\n";
  }
  out << "]";
}
