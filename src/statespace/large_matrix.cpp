#include "statespace/large_matrix.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

namespace {

// Below this a matrix lives in memory the allocator already holds.
constexpr size_t kLargeBytes = 64 * 1024;

}  // namespace

bool resizeBacked(Eigen::MatrixXd& m, Eigen::Index rows, Eigen::Index cols) {
  m.resize(rows, cols);
  const size_t bytes = static_cast<size_t>(m.size()) * sizeof(double);
#ifdef MADV_POPULATE_WRITE
  if (bytes < kLargeBytes) return false;
  // Whole pages only: the pages at either end may hold other allocations.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(m.data());
  const uintptr_t begin = (start + page - 1) & ~(page - 1);
  const uintptr_t end = (start + bytes) & ~(page - 1);
  return end > begin &&
         madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
  (void)bytes;
  return false;
#endif
}

bool allFiniteFast(const Eigen::MatrixXd& m) {
  // A finite element times 0 is 0, an infinite or NaN one NaN, which the sum
  // keeps.
  return std::isfinite((m.array() * 0.0).sum());
}
