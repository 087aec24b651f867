/*
 * Checks that the four matrices of a system agree in size, taking a as the measure for b and c,
 * and those two for d.
 */
#include "system/state_space.h"

#include <sstream>

namespace {

std::string size(const Eigen::MatrixXd& m) {
  std::ostringstream text;
  text << m.rows() << "x" << m.cols();
  return text.str();
}

}  // namespace

Status checkSizes(const StateSpace& system) {
  const Eigen::MatrixXd &a = system.a, &b = system.b, &c = system.c, &d = system.d;
  if (a.rows() != a.cols()) return Failure{"a is " + size(a) + ", not square"};
  if (b.rows() != a.rows()) return Failure{"b is " + size(b) + ", but a is " + size(a)};
  if (c.cols() != a.rows()) return Failure{"c is " + size(c) + ", but a is " + size(a)};
  // By now b and c fit a, so d needs the rows of c and the columns of b.
  if (d.rows() != c.rows() || d.cols() != b.cols()) {
    return Failure{"d is " + size(d) + ", but b is " + size(b) + " and c is " + size(c)};
  }
  return {};
}
