// What the eigenvalues of a state matrix say about the system's stability,
// and why.
#pragma once

#include <Eigen/Core>
#include <string>
#include <vector>

#include "analysis/eigenvalues.h"
#include "support/result.h"

enum class Stability {
  kStable,    // every eigenvalue in the open left half-plane
  kMarginal,  // none to the right, those on the imaginary axis each with a full set of eigenvectors
  kUnstable,  // one to the right, or one on the axis short of eigenvectors (a Jordan block)
};

struct StabilityVerdict {
  Stability stability = Stability::kStable;
  // The poles that decide it: "pole at +0.05", "poles at 0 and +/-2j",
  // "pole at 0, within rounding of the axis", "rightmost pole at -0.5".
  std::string detail;
};

// The stability of x' = a x from its eigenvalues as eigenvaluesWithErrors
// gives them, the members of a multiple one taken at their mean
// (mergeMultipleRoots). An eigenvalue lies on the imaginary axis when its
// real part is within its error of 0, to the right or left of it only beyond
// that error:
// so a pole computed at +1e-17 where the exact one is 0 is on the axis, and
// one at -0.05 stays to the left next to poles of 1e4. Eigenvalues on the
// axis within their errors of each other are one multiple eigenvalue, which
// needs as many eigenvectors (the rank of a - λI decided on a balanced a).
StabilityVerdict judgeStability(const Eigen::MatrixXd& a,
                                const std::vector<Eigenvalue>& eigenvalues);

// The eigenvalues of `a` and the verdict; fails when LAPACK finds no
// eigenvalues.
Result<StabilityVerdict> stabilityOf(const Eigen::MatrixXd& a);

// The verdict and its reason as a subtitle reads them: "unstable: pole at
// +0.05", "marginally stable: pole at 0", "stable: rightmost pole at -0.5".
std::string stabilityReason(const StabilityVerdict& verdict);

// "stable", "marginal" or "unstable".
const char* stabilityName(Stability stability);
