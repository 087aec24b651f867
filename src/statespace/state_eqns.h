// The state-space model of a diagram: every FUNCTION block realised in
// controllable canonical form, or as its factors' sections in series, in one
// stacked model
//   x' = A*x + B*u,  y = C*x + D*u
// (u and y the FUNCTION blocks' inputs and outputs, by their index), the
// interconnection u = E*y + F*r, c = G*y + H*r, and the closed system
//   x' = Ap*x + Bp*r,  c = Gp*x + Hp*r
// from the INPUT signals r to the OUTPUT signals c.
#pragma once

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "statespace/realisation.h"
#include "text/diagram_input.h"

class Block;
struct SignalNames;

// How the stacked model is kept: in the dense matrices A to H, or, for a
// diagram too large for them, as the elements placed (see `placed`).
enum class Storage { kDense, kSparse };

class StateEqns {
 public:
  // Counts of state variables, FUNCTION, INPUT, OUTPUT and SUMMER blocks.
  // Dense: A to H are created as zero matrices. Sparse: A to H stay empty.
  StateEqns(int nin, int Nbin, int Nrin, int Ncin, int Nsin, Storage storage = Storage::kDense,
            Realisation realisation = Realisation::kCompanion);

  // Realises one FUNCTION block whose index and n_index are set. False, after
  // its message on `out`, for an improper transfer function, a zero leading
  // denominator coefficient or a coefficient that is not finite; nothing is
  // then placed for the block. These verdicts are the multiplied-out
  // polynomials' under either realisation; a block whose sections come out
  // of range is realised in canonical form.
  bool installBlock(Block& theBlock, std::ostream& out);
  void installPolyInA(const double* poly, unsigned ncoefs, int n_indx);
  void installPolyInB(const double* poly, unsigned ncoefs, int indx, int n_indx);
  void installPolyInC(const double* poly, unsigned ncoefs, int indx, int n_indx);
  void installPolyInD(const double* poly, int indx);

  // Solves the summers' equations as one system and copies E, F, G, H out of
  // K; K is left with every summer column zero. False when I - Kzz, the
  // summers fed by summers, is singular.
  bool calculate1(Eigen::MatrixXd& K);
  // The closed system. False when I - D*E is singular. When D*E overflows,
  // the results are left non-finite: resultsFinite() tells.
  bool calculate2();
  // Every element of Ap, Bp, Gp and Hp is a finite number.
  bool resultsFinite() const;

  // Writes a, b, c, d = Ap, Bp, Gp, Hp as a Level 4 MAT-file, with `names`
  // the text matrices inputs, outputs and states after them, replacing the
  // file only once all of it is written. False, after a message on `out`,
  // when the file cannot be written or is the file `diagram`.
  bool saveMATLABFile(const std::string& MATFileName, std::ostream& out,
                      const std::optional<FileIdentity>& diagram = std::nullopt,
                      const SignalNames* names = nullptr) const;

  // Diagnostic printouts.
  void show(std::ostream& out) const;
  void showResults(std::ostream& out) const;

  Eigen::MatrixXd Ap, Bp, Gp, Hp;
  Eigen::MatrixXd A, B, C, D;
  Eigen::MatrixXd E, F, G, H;
  int n, Nb, Nr, Nc, Ns;
  Storage storage;
  Realisation realisation;
  // Sparse storage: the elements installBlock placed in A, B, C and D, no
  // two at one position.
  struct Placed {
    std::vector<Eigen::Triplet<double>> A, B, C, D;
  } placed;

 private:
  // m(i, j) = value, or the element kept in `list` under sparse storage.
  void place(Eigen::MatrixXd& m, std::vector<Eigen::Triplet<double>>& list, int i, int j,
             double value);
  // The block's factors as sections in series; false, with nothing placed,
  // when they come out of range.
  bool installSections(const Block& theBlock);
};

// Divides u by v (ascending coefficients); q and r hold at least nucoefs
// elements. The quotient lands in q[0 .. n-nv], the remainder in r[0 .. nv-1].
void polydiv(const double* u, unsigned nucoefs, const double* v, unsigned nvcoefs, double* q,
             double* r);
// Prints the coefficients highest power first (diagnostic).
void coutpoly(const double* poly, unsigned ncoefs, std::ostream& out);
// Position of element (i, j) in a column-major matrix of nrows rows.
Eigen::Index indx(Eigen::Index i, Eigen::Index j, Eigen::Index nrows);
// "RxC [\n", each row's elements separated by blanks, then "]".
void printMatrix(std::ostream& out, const Eigen::MatrixXd& m);
