// Matrices written in the tests as on paper.
#pragma once

#include <Eigen/Core>
#include <initializer_list>

namespace zorvante_testing {

// A rows x cols matrix from its elements written row by row, as on paper.
inline Eigen::MatrixXd fromRows(int rows, int cols, std::initializer_list<double> rowWise) {
  Eigen::MatrixXd result(rows, cols);
  auto value = rowWise.begin();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) result(i, j) = *value++;
  }
  return result;
}

}  // namespace zorvante_testing
