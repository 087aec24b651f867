/*
 * Drives CheckedOutput through a std::ostream, once onto a scratch file and once onto descriptors
 * that refuse writes. Both tests send the same mix of text; the first compares the file read back
 * with the bytes the helper returns, and the second looks only at the failure and its error
 * number.
 */
#include "support/checked_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "testing/scratch_dir.h"

namespace {

// Small writes, single characters and texts larger than the buffer, mixed.
std::string writeMixed(std::ostream& out) {
  std::string expected;
  // Exceeds the 65536-byte buffer, so xsputn drains what is pending and writes this text directly.
  const std::string large(200000, 'x');
  for (int k = 0; k < 3; ++k) {
    out << "line " << k << '\n' << large << std::flush;
    // The flush has emptied the buffer, so this character waits there until the next round's large
    // text drains it.
    out.put('!');
    expected += "line " + std::to_string(k) + "\n" + large + "!";
  }
  return expected;
}

TEST(CheckedOutput, WritesEveryByteInOrder) {
  zorvante_testing::ScratchDir scratch;
  const std::string name = scratch.file("out");
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    // The buffer's destructor still drains to the descriptor, so this scope must end before
    // close(fd).
    CheckedOutput output(fd);
    std::ostream out(&output);
    expected = writeMixed(out);
    out << "the end, still buffered";
    expected += "the end, still buffered";
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(output.error(), 0);
  }
  close(fd);
  EXPECT_TRUE(zorvante_testing::readBytes(name) == expected);
}

TEST(CheckedOutput, KeepsTheReasonOfTheFirstFailedWrite) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const int readOnly = open("/dev/null", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  const struct {
    const char* what;
    int fd;
    int error;
  } cases[] = {{"full", full, ENOSPC}, {"read-only", readOnly, EBADF}};
  for (const auto& c : cases) {
    // Too little to fill the buffer: the failure comes with the flush.
    CheckedOutput small(c.fd);
    std::ostream smallOut(&small);
    smallOut << "a line\n";
    EXPECT_EQ(small.error(), 0) << c.what;
    EXPECT_FALSE(smallOut.flush()) << c.what;
    EXPECT_EQ(small.error(), c.error) << c.what;

    // Far more: the failure comes early, and nothing after it is tried.
    CheckedOutput large(c.fd);
    std::ostream largeOut(&large);
    writeMixed(largeOut);
    EXPECT_FALSE(largeOut) << c.what;
    // Later writes return early once an error is stored, so the first errno survives.
    EXPECT_EQ(large.error(), c.error) << c.what;
  }
  close(full);
  close(readOnly);
}

}  // namespace
