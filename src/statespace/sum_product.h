// The closed system's state matrix Ap = A + L*R, where L = B*E*(I - D*E)^-1
// and R = C, the stacked output matrix, which has at most one non-zero
// element in each column: that of the FUNCTION block owning the state.
#pragma once

#include <Eigen/Core>

// sum = A + L*R, every element bit for bit what `sum = A; sum.noalias() +=
// L * R` gives. When each column of R holds at most one non-zero and L and R
// are finite, in one pass over A and sum instead of a copy of A and an
// n x n x Nb product; true when it was formed so.
bool sumWithProduct(const Eigen::MatrixXd& A, const Eigen::MatrixXd& L, const Eigen::MatrixXd& R,
                    Eigen::MatrixXd& sum);
