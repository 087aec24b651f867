#include "analysis/step_response.h"

#include <unsupported/Eigen/MatrixFunctions>

StepResponse stepResponse(const StateSpace& system, double T, int N) {
  const int n = system.states(), m = system.inputs(), p = system.outputs();
  const double h = T / (N - 1);
  // exp([[a, b], [0, 0]] h) = [[ad, bd], [0, I]]: ad = exp(a h) and
  // bd = the integral of exp(a s) b over 0 ... h, both from one exponential.
  Eigen::MatrixXd augmented = Eigen::MatrixXd::Zero(n + m, n + m);
  augmented.topLeftCorner(n, n) = system.a * h;
  augmented.topRightCorner(n, m) = system.b * h;
  Eigen::MatrixXd e = augmented.exp();
  Eigen::MatrixXd ad = e.topLeftCorner(n, n);
  Eigen::MatrixXd bd = e.topRightCorner(n, m);

  StepResponse response;
  response.t.resize(N);
  response.y.resize(N, m * p);
  // Column j of x is the state under a unit step on input j.
  Eigen::MatrixXd x = Eigen::MatrixXd::Zero(n, m);
  for (int k = 0; k < N; ++k) {
    response.t(k) = k * h;
    Eigen::MatrixXd y = system.c * x + system.d;
    response.y.row(k) = Eigen::Map<Eigen::RowVectorXd>(y.data(), m * p);
    x = ad * x + bd;
  }
  return response;
}
