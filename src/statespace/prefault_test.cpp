/*
 * Checks that a large matrix has its pages in memory before an element is written, and that small
 * or empty ones are resized and report false. One probe asks mincore which pages are resident, the
 * other compares the fault count around a write. The large case skips itself when the allocator or
 * the kernel leaves nothing to observe.
 */
#include "statespace/prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

// The count covers the whole process since it started, so only the difference of two readings
// tells anything.
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Whether every whole page of the matrix's storage is in memory.
bool resident(const Eigen::MatrixXd& m) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(m.data());
  // mincore needs a page-aligned address, so the start rounds up and the end down, leaving out
  // partial pages: with pages of 4096 bytes, 0x1010 becomes 0x2000.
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
  EXPECT_LT(minorFaults() - before, 10);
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
