/*
 * Checks both streams against files of known bytes written to a scratch folder. The fixture holds
 * one descriptor at a time, which the streams borrow, so a test that opens several files must
 * close each before the next. The bytes follow a pattern that shows at which offset a read took
 * place.
 */
#include "system/mat_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <string>

#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::ScratchDir;
using zorvante_testing::writeBytes;

std::string deflated(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           bytes.size());
  // compress has set size to the length it wrote, which replaces the upper bound the string was
  // made with.
  out.resize(size);
  return out;
}

// Bytes that tell where they are: byte k is k * 7 % 251.
std::string counted(size_t n) {
  std::string bytes(n, '\0');
  // The pattern repeats only after 251 bytes, and 16384 is no multiple of that, so data taken one
  // whole piece too early or late does not match.
  for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<char>(k * 7 % 251);
  return bytes;
}

class MatStreamTest : public testing::Test {
 protected:
  // `bytes` as a file, open for reading.
  int openWith(const std::string& bytes) {
    writeBytes(dir.file("x"), bytes);
    fd = open(dir.file("x").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    return fd;
  }
  ~MatStreamTest() override {
    if (fd >= 0) close(fd);
  }

  ScratchDir dir;
  int fd = -1;
};

TEST_F(MatStreamTest, AFileRangeReadsAndPassesOverItsOwnBytesOnly) {
  const std::string bytes = counted(100000);
  FileRange range(openWith(bytes), 10, 60000);
  char got[40];
  ASSERT_TRUE(range.read(got, 40));
  EXPECT_EQ(std::string(got, 40), bytes.substr(10, 40));
  ASSERT_TRUE(range.skip(30000));
  ASSERT_TRUE(range.read(got, 8));
  EXPECT_EQ(std::string(got, 8), bytes.substr(30050, 8));
  // A piece larger than the buffer, then past the end of the range.
  std::string large(29000, '\0');
  ASSERT_TRUE(range.read(&large[0], large.size()));
  EXPECT_EQ(large, bytes.substr(30058, 29000));
  // The reads and the skip leave 60000 - 59048 = 952 bytes. Asking for 953 must fail without
  // moving the offset, or the exact read that follows would fail too.
  ASSERT_EQ(range.left(), 60000u - 40 - 30000 - 8 - 29000);
  std::string rest(range.left() + 1, '\0');
  EXPECT_FALSE(range.read(&rest[0], rest.size())) << "one byte past the range";
  EXPECT_FALSE(range.skip(rest.size()));
  rest.pop_back();
  ASSERT_TRUE(range.read(&rest[0], rest.size()));
  EXPECT_EQ(rest, bytes.substr(59058, rest.size()));
  EXPECT_EQ(range.left(), 0u);
}

TEST_F(MatStreamTest, AFileRangeFailsWhereTheFileEnds) {
  // A range that claims more than the file holds.
  FileRange range(openWith("short"), 0, 1000);
  char got[8];
  EXPECT_FALSE(range.read(got, 8));
}

TEST_F(MatStreamTest, InflatesAPieceAtATime) {
  const std::string bytes = counted(300000);
  const std::string zipped = "head" + deflated(bytes);
  InflatedStream inflated(openWith(zipped), 4, zipped.size() - 4);
  char got[16];
  ASSERT_TRUE(inflated.read(got, 16));
  EXPECT_EQ(std::string(got, 16), bytes.substr(0, 16));
  ASSERT_TRUE(inflated.skip(250000));
  ASSERT_TRUE(inflated.read(got, 16));
  EXPECT_EQ(std::string(got, 16), bytes.substr(250016, 16));
  ASSERT_TRUE(inflated.skip(300000 - 250032));
  EXPECT_FALSE(inflated.read(got, 1)) << "the stream has ended";
}

TEST_F(MatStreamTest, ADamagedOrCutStreamFails) {
  const std::string zipped = deflated(counted(100000));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = zipped;
  flipped[flipped.size() / 2] ^= 0x55;
  // This byte follows the two-byte zlib header and opens the first deflate block. 0xff sets the
  // block type to 3, which is reserved, so inflating is sure to fail.
  flipped[2] = static_cast<char>(0xff);
  const Case cases[] = {
      {"cut in half", zipped.substr(0, zipped.size() / 2)},
      {"damaged", flipped},
      {"no zlib stream", std::string(64, 'x')},
      {"empty", ""},
  };
  for (const Case& k : cases) {
    InflatedStream inflated(openWith(k.bytes), 0, k.bytes.size());
    EXPECT_FALSE(inflated.skip(100000)) << k.what;
    char got;
    // The failure must last: a second read may not resume the broken stream.
    EXPECT_FALSE(inflated.read(&got, 1)) << k.what;
    // openWith overwrites fd, so it is closed here, and -1 keeps the fixture from closing it
    // twice.
    close(fd);
    fd = -1;
  }
}

}  // namespace
