#include "statespace/prefault.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

TEST(ResizeBacked, LargeMatrixTakesNoPageFaultWhenFirstWritten) {
  // The state matrix of the largest legal diagram: 570 pages.
  Eigen::MatrixXd m;
  if (!resizeBacked(m, 540, 540)) GTEST_SKIP() << "the kernel cannot back memory in advance";
  const long before = minorFaults();
  m.setConstant(1.5);
  const long faults = minorFaults() - before;
  EXPECT_LT(faults, 10);
  EXPECT_EQ(m.rows(), 540);
  EXPECT_EQ(m.cols(), 540);
  EXPECT_EQ(m(539, 539), 1.5);
}

TEST(ResizeBacked, SmallAndEmptyMatricesAreOnlyResized) {
  Eigen::MatrixXd m = Eigen::MatrixXd::Ones(3, 3);
  EXPECT_FALSE(resizeBacked(m, 2, 5));
  EXPECT_EQ(m.rows(), 2);
  EXPECT_EQ(m.cols(), 5);
  EXPECT_FALSE(resizeBacked(m, 0, 540));
  EXPECT_EQ(m.size(), 0);
}

}  // namespace
