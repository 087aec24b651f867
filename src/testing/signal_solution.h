// The transfer matrix of a diagram two ways, to be compared: from the
// diagram's signal equations solved directly at a point s, one unknown per
// block and each FUNCTION block's factors evaluated there, and from the
// state equations written to a MAT-file.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <cmath>
#include <complex>
#include <unordered_map>
#include <vector>

#include "diagram/blocks.h"
#include "testing/mat_records.h"
#include "transfer/factors.h"

namespace zorvante_testing {

using Complex = std::complex<double>;
using ComplexMatrix = Eigen::MatrixXcd;

inline Complex evaluateFactor(const Factor& f, Complex s) {
  const std::vector<double>& v = f.values;
  switch (f.kind) {
    case kZero:
    case kPole:
      if (std::fabs(v[1]) >= pow(10.0, -306.0))
        return (s - Complex(v[0], v[1])) * (s - Complex(v[0], -v[1]));
      return s - v[0];
    case kNumPoly:
    case kDenPoly: {
      // Stored constant term first.
      Complex sum = 0.0, power = 1.0;
      for (double c : v) {
        sum += c * power;
        power *= s;
      }
      return sum;
    }
    case kConstant:
      return v[0];
    case kNumTau:
    case kDenTau:
      return 1.0 + v[0] * s;
    case kNumQuad:
    case kDenQuad:
      if (v[1] > pow(10.0, -306.0)) return 1.0 + 2.0 * v[0] * s / v[1] + (s / v[1]) * (s / v[1]);
      return 1.0;
    case kIntegrator:
      return s;
    default:
      ADD_FAILURE() << "factor kind " << f.kind;
      return 1.0;
  }
}

inline Complex transferFunction(const Block& block, Complex s) {
  Complex num = 1.0, den = 1.0;
  for (const Factor& f : block.p->factors()) {
    if (f.kind <= kNumQuad) {
      num *= evaluateFactor(f, s);
    } else {
      den *= evaluateFactor(f, s);
    }
  }
  return num / den;
}

// Solves the signal equations of `blocks` at s, one unknown per block:
// INPUT = its r, FUNCTION = T(s) * its input, SUMMER = signed sum, OUTPUT =
// its source. Column j holds the OUTPUT signals for r = unit vector j. The
// blocks are numbered, as generation numbers them.
inline ComplexMatrix directTransfer(const Blocks& blocks, Complex s, int Nr, int Nc) {
  std::unordered_map<const Block*, int> position;
  std::vector<const Block*> list;
  for (const auto& block : blocks) {
    position[block.get()] = static_cast<int>(list.size());
    list.push_back(block.get());
  }
  const int m = static_cast<int>(list.size());
  std::vector<Eigen::Triplet<Complex>> elements;
  for (int row = 0; row < m; ++row) {
    const Block& b = *list[row];
    elements.emplace_back(row, row, 1.0);
    if (b.kind == kFunctionKind)
      elements.emplace_back(row, position.at(b.i1), -transferFunction(b, s));
    if (b.kind == kOutputKind) elements.emplace_back(row, position.at(b.i1), -1.0);
    if (b.kind == kSummerKind) {
      const Block* inputs[] = {b.i1, b.i2, b.i3};
      const int signs[] = {b.sign1, b.sign2, b.sign3};
      for (int k = 0; k < 3; ++k)
        if (signs[k] != 0) elements.emplace_back(row, position.at(inputs[k]), -double(signs[k]));
    }
  }
  Eigen::SparseMatrix<Complex> M(m, m);
  M.setFromTriplets(elements.begin(), elements.end());
  M.makeCompressed();
  ComplexMatrix rhs = ComplexMatrix::Zero(m, Nr);
  for (int row = 0; row < m; ++row)
    if (list[row]->kind == kInputKind) rhs(row, list[row]->index) = 1.0;
  Eigen::SparseLU<Eigen::SparseMatrix<Complex>> lu(M);
  EXPECT_EQ(lu.info(), Eigen::Success) << "the signal equations are singular at s = " << s;
  const ComplexMatrix signals = lu.solve(rhs);
  ComplexMatrix c(Nc, Nr);
  for (int row = 0; row < m; ++row)
    if (list[row]->kind == kOutputKind) c.row(list[row]->index) = signals.row(row);
  return c;
}

// d + c*(sI - a)^-1*b from the records a, b, c, d written to a file.
inline ComplexMatrix writtenTransfer(const std::vector<MatRecord>& r, Complex s) {
  const ComplexMatrix a = r[0].value.cast<Complex>();
  const ComplexMatrix b = r[1].value.cast<Complex>();
  const ComplexMatrix c = r[2].value.cast<Complex>();
  const ComplexMatrix d = r[3].value.cast<Complex>();
  // Without states there is the feedthrough alone (and Eigen's LU of an
  // empty matrix fails an assertion).
  if (a.size() == 0) return d;
  const ComplexMatrix sI_a = s * ComplexMatrix::Identity(a.rows(), a.cols()) - a;
  // Full pivoting would take minutes for the largest systems.
  if (a.rows() > 100) return d + c * sI_a.partialPivLu().solve(b);
  return d + c * sI_a.fullPivLu().solve(b);
}

}  // namespace zorvante_testing
