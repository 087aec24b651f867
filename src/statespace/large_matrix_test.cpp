#include "statespace/large_matrix.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Whether every whole page of the matrix's storage is in memory.
bool resident(const Eigen::MatrixXd& m) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(m.data());
  const uintptr_t begin = (start + page - 1) & ~(page - 1);
  const uintptr_t end = (start + m.size() * sizeof(double)) & ~(page - 1);
  std::vector<unsigned char> pages((end - begin) / page);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, pages.data()) != 0) return false;
  for (unsigned char p : pages) {
    if ((p & 1) == 0) return false;
  }
  return true;
}

TEST(ResizeBacked, LargeMatrixIsInMemoryBeforeItIsWritten) {
  // The state matrix of the largest legal diagram, 570 pages, freshly
  // allocated: none of them is in memory yet.
  Eigen::MatrixXd m(540, 540);
  if (resident(m)) GTEST_SKIP() << "the allocator handed out memory already in use";
  if (!resizeBacked(m, 540, 540)) GTEST_SKIP() << "the kernel cannot back memory in advance";
  EXPECT_TRUE(resident(m));
  const long before = minorFaults();
  m.setConstant(1.5);
  // A page fault per page would be 570; a sanitizer's shadow memory takes
  // some of its own.
  EXPECT_LT(minorFaults() - before, 570 / 4);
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

TEST(AllFiniteFast, TellsWhatAllFiniteTells) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double kOdd[] = {inf, -inf, nan, -nan};
  const double kFinite[] = {0.0, -0.0, 1e308, -1e308, 5e-324, -2.5};
  // Sizes that leave an element over after whole vector registers.
  for (Eigen::Index rows : {0, 1, 3, 540}) {
    for (Eigen::Index cols : {0, 1, 7}) {
      Eigen::MatrixXd m(rows, cols);
      for (Eigen::Index k = 0; k < m.size(); ++k) m.data()[k] = kFinite[k % std::size(kFinite)];
      EXPECT_TRUE(allFiniteFast(m)) << rows << " x " << cols;
      for (double odd : kOdd) {
        for (Eigen::Index at : {Eigen::Index{0}, m.size() / 2, m.size() - 1}) {
          if (m.size() == 0) continue;
          Eigen::MatrixXd withOdd = m;
          withOdd.data()[at] = odd;
          EXPECT_EQ(allFiniteFast(withOdd), withOdd.allFinite());
          EXPECT_FALSE(allFiniteFast(withOdd))
              << odd << " at " << at << " in " << rows << " x " << cols;
        }
      }
    }
  }
}

}  // namespace
