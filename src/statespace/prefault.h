// Storage for the large matrices of a large diagram. Its state matrices take
// megabytes, and the kernel gives a buffer its pages far more cheaply in one
// call than in one page fault per page as the elements are first written.
#pragma once

#include <Eigen/Core>

// Resizes m to rows x cols, its elements unset, and has a large storage
// backed by memory at once. True when the storage was backed in advance;
// otherwise its pages come as they are first touched, as they always would.
bool resizeBacked(Eigen::MatrixXd& m, Eigen::Index rows, Eigen::Index cols);
