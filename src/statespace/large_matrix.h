// The large matrices of a large diagram: its state matrices take megabytes,
// so how their memory is obtained and each pass over them shows.
#pragma once

#include <Eigen/Core>

// Resizes m to rows x cols, its elements unset, and has a large storage
// backed by memory at once: the kernel gives a buffer its pages far more
// cheaply in one call than in one page fault per page as it is first written. True when the storage
// was backed in advance; otherwise its pages come as they are first touched, as they always would.
bool resizeBacked(Eigen::MatrixXd& m, Eigen::Index rows, Eigen::Index cols);

// Whether every element of m is finite, as m.allFinite() tells, in one
// vectorised pass instead of an element-by-element test.
bool allFiniteFast(const Eigen::MatrixXd& m);
