// The closed system of a diagram too large for the dense matrices: every
// signal of a FUNCTION or SUMMER block is one unknown w = (y; z) of one
// sparse system
//   M*w = (C*x + D*Kur*r; Kzr*r),  M = I - (D*Kuw; Kzw),
// whose rows are the blocks' own equations y = C*x + D*u and z = Kz*(y; r; z),
// with u = Kuw*w + Kur*r and c = Kcw*w + Kcr*r the rows of K. Solved for the
// unit states and inputs a few at a time, it gives Ap = A + B*du/dx,
// Bp = B*du/dr, Gp = dc/dx and Hp = dc/dr, the dense path's results up to
// rounding.
//
// Singularity is decided as the dense path decides it, by the same rule on
// the same two matrices: I - Kzz and, once the summers are solved out,
// I - D*E, which is the Schur complement of I - Kzz in M. Each is singular
// when its factorisation meets a pivot of exactly zero or 1 + rcond == 1, for
// rcond = 1 / (|X|_1 * |X^-1|_1). The dense path takes the norms of the
// matrix and of its actual inverse; so does this one, column by column from
// the factors: never an estimate, which could only see a smaller |X^-1|_1.
// |I - D*E|_1 comes from E's columns, one solve with I - Kzz each, and the
// inverse's from M's factors, as (I - D*E)^-1 is the y-by-y block of M^-1.
// Without feedthrough I - D*E is the identity, exactly as the dense path
// computes it, and needs no test. Feedthroughs that are not finite, or an
// I - D*E that is not, give results that are not finite, as they do there.
#pragma once

#include <vector>

#include "statespace/connections.h"

class StateEqns;

// Forms Ap, Bp, Gp and Hp of S, whose blocks are installed under sparse
// storage, from the diagram's connections. False when the system is
// singular; S's results are then left as they were.
bool closeSparse(StateEqns& S, const std::vector<Connection>& connections);
