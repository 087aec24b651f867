/*
 * Checks the decoder against records assembled byte by byte, so that an error shared by the
 * program's writer and reader cannot hide; one test does use that writer, to show that the two
 * agree. Small helpers build integers, doubles, headers and whole records in either byte order,
 * and the tests join them into files in memory. Valid input is compared value by value, damaged
 * input by its exact message and the number of records kept. The last tests go through real files
 * in a temporary directory.
 */
#include "tools/mat_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "statespace/mat_file.h"

namespace {

// Record bytes built by hand, independently of the program's own writer.
std::string int32Bytes(int32_t v, bool big = false) {
  std::string b(4, '\0');
  // Byte k of the value, counted from the least significant, goes to place k or 3 - k: 1000
  // becomes E8 03 00 00, or 00 00 03 E8 when big is set.
  for (int k = 0; k < 4; ++k) b[big ? 3 - k : k] = static_cast<char>((v >> (8 * k)) & 0xff);
  return b;
}

std::string doubleBytes(double d, bool big = false) {
  uint64_t raw;
  // The shifts below need an integer, so the bit pattern of the double is copied into one.
  std::memcpy(&raw, &d, sizeof raw);
  std::string b(8, '\0');
  for (int k = 0; k < 8; ++k) b[big ? 7 - k : k] = static_cast<char>((raw >> (8 * k)) & 0xff);
  return b;
}

std::string header(int32_t type, int32_t rows, int32_t cols, int32_t imagf, int32_t namlen,
                   bool big = false) {
  // Five fields of four bytes make the 20-byte header, in the order the reader expects them.
  return int32Bytes(type, big) + int32Bytes(rows, big) + int32Bytes(cols, big) +
         int32Bytes(imagf, big) + int32Bytes(namlen, big);
}

// A real double record; `values` column by column.
std::string record(const std::string& name, int32_t rows, int32_t cols,
                   const std::vector<double>& values, bool big = false) {
  // The name length counts the NUL, and type 1000 differs from type 0 only in naming the
  // big-endian order.
  std::string b =
      header(big ? 1000 : 0, rows, cols, 0, static_cast<int32_t>(name.size() + 1), big) + name +
      std::string(1, '\0');
  for (double v : values) b += doubleBytes(v, big);
  return b;
}

TEST(MatReader, ReadsTheOneByOneRecordByteForByte) {
  // Written out in full, so this test depends on none of the helpers: 20 header bytes, the letter
  // d with its NUL, and 0x3FE0000000000000 with its lowest byte first, which is 0.5.
  const unsigned char bytes[] = {0, 0, 0, 0, 1, 0,    0, 0, 1, 0, 0, 0, 0, 0,    0,
                                 0, 2, 0, 0, 0, 0x64, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
  // The length is passed explicitly because the data starts with a zero byte, which would end a C
  // string at once.
  MatContents m = readMat(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  ASSERT_TRUE(m.ok()) << m.error;
  ASSERT_EQ(m.variables.size(), 1u);
  const MatVariable& d = m.variables[0];
  EXPECT_EQ(d.name, "d");
  EXPECT_EQ(d.rows, 1);
  EXPECT_EQ(d.cols, 1);
  EXPECT_EQ(d.element, MatElement::kDouble);
  EXPECT_FALSE(d.text);
  EXPECT_EQ(d.real, std::vector<double>{0.5});
  EXPECT_TRUE(d.imag.empty());
}

TEST(MatReader, ReadsRecordsBackToBackIncludingEmptyMatrices) {
  // [[1, 2], [3, 4]] is stored column by column.
  MatContents m = readMat(record("a", 2, 2, {1, 3, 2, 4}) + record("b", 0, 0, {}) +
                          record("long", 1, 3, {-1, 0, 1e300}));
  ASSERT_TRUE(m.ok()) << m.error;
  ASSERT_EQ(m.variables.size(), 3u);
  EXPECT_EQ(m.variables[0].real, (std::vector<double>{1, 3, 2, 4}));
  // The empty matrix takes only 22 bytes, header and name, so the third record is found only if
  // the reader moves on by exactly that much.
  EXPECT_EQ(m.variables[1].name, "b");
  EXPECT_EQ(m.variables[1].rows, 0);
  EXPECT_TRUE(m.variables[1].real.empty());
  EXPECT_EQ(m.variables[2].name, "long");
  EXPECT_EQ(m.variables[2].cols, 3);
  EXPECT_EQ(m.variables[2].real, (std::vector<double>{-1, 0, 1e300}));
}

TEST(MatReader, ReadsWhatTheProgramWrites) {
  const double values[] = {1.5, -2.25, 3, 0};
  // The values must come back in the same order, which shows that neither side transposes the
  // matrix.
  MatContents m = readMat(matRecordBytes(0, "c", 2, 2, 0, values, nullptr));
  ASSERT_TRUE(m.ok()) << m.error;
  ASSERT_EQ(m.variables.size(), 1u);
  EXPECT_EQ(m.variables[0].name, "c");
  EXPECT_EQ(m.variables[0].real, (std::vector<double>{1.5, -2.25, 3, 0}));
}

TEST(MatReader, ReadsBigEndianRecords) {
  // A big-endian record is followed by a little-endian one, so the byte order has to be found anew
  // for each record.
  MatContents m = readMat(record("x", 1, 2, {0.5, -7}, true) + record("y", 1, 1, {2}));
  ASSERT_TRUE(m.ok()) << m.error;
  ASSERT_EQ(m.variables.size(), 2u);
  EXPECT_EQ(m.variables[0].real, (std::vector<double>{0.5, -7}));
  EXPECT_EQ(m.variables[1].real, std::vector<double>{2});
}

TEST(MatReader, ReadsEveryElementType) {
  struct Case {
    int32_t type;
    std::string data;  // one element, little-endian
    MatElement element;
    double value;
  };
  // -0.25 is exact in single precision, so it compares equal after widening to double.
  float quarter = -0.25f;
  std::string single(4, '\0');
  std::memcpy(&single[0], &quarter, 4);
  const Case cases[] = {
      {10, single, MatElement::kSingle, -0.25},
      {20, int32Bytes(-100000), MatElement::kInt32, -100000},
      {30, std::string("\x18\xfc", 2), MatElement::kInt16, -1000},
      {40, std::string("\x18\xfc", 2), MatElement::kUint16, 64536},
      {50, std::string("\xc8", 1), MatElement::kUint8, 200},
  };
  // The int16 and uint16 cases share the bytes 18 FC and differ only in the type, which tells
  // -1000 from 64536; the byte C8 must give 200, not a negative number.
  for (const Case& c : cases) {
    MatContents m = readMat(header(c.type, 1, 1, 0, 2) + "v" + std::string(1, '\0') + c.data);
    ASSERT_TRUE(m.ok()) << "type " << c.type << ": " << m.error;
    ASSERT_EQ(m.variables.size(), 1u);
    EXPECT_EQ(m.variables[0].element, c.element) << "type " << c.type;
    EXPECT_EQ(m.variables[0].real, std::vector<double>{c.value}) << "type " << c.type;
  }
}

TEST(MatReader, ReadsComplexAndTextMatrices) {
  // Both real parts come before both imaginary parts, so the elements are 1 - 3i and 2 + 4i.
  std::string complex = header(0, 1, 2, 1, 2) + "z" + std::string(1, '\0') + doubleBytes(1) +
                        doubleBytes(2) + doubleBytes(-3) + doubleBytes(4);
  // Type 51 is text stored as uint8, one byte per character; the text flag is set while the values
  // stay numeric codes.
  std::string text = header(51, 1, 2, 0, 2) + "t" + std::string(1, '\0') + "hi";
  MatContents m = readMat(complex + text);
  ASSERT_TRUE(m.ok()) << m.error;
  ASSERT_EQ(m.variables.size(), 2u);
  EXPECT_EQ(m.variables[0].real, (std::vector<double>{1, 2}));
  EXPECT_EQ(m.variables[0].imag, (std::vector<double>{-3, 4}));
  EXPECT_TRUE(m.variables[1].text);
  EXPECT_EQ(m.variables[1].real, (std::vector<double>{'h', 'i'}));
}

TEST(MatReader, ReportsEveryDamageWithoutReadingPastTheEnd) {
  // Its length is why a fault in the record after it is reported at byte 30.
  const std::string good = record("a", 1, 1, {1});  // 30 bytes
  // Kept as a string of length one, because a literal holding just a NUL would be appended as
  // nothing.
  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
    size_t intact;  // records read before the damaged one
  };
  // Cases about the name use 0x0 matrices or leave the elements out, which works because the name
  // is checked before the elements. In the overflow case the element count fits in 64 bits but the
  // byte count, 16 times as large, does not, so the reader must reject it without multiplying.
  const Case cases[] = {
      {"empty", "", "empty file, no Level 4 records", 0},
      {"short header", good.substr(0, 7), "record 1 at byte 0: truncated header (7 of 20 bytes)",
       0},
      {"second header cut", good + good.substr(0, 10),
       "record 2 at byte 30: truncated header (10 of 20 bytes)", 1},
      {"text file", "This is not a MAT-file at all.",
       "record 1 at byte 0: not a Level 4 record (type 1936287828)", 0},
      {"type too large", header(12345, 1, 1, 0, 2) + "a" + nul,
       "record 1 at byte 0: not a Level 4 record (type 12345)", 0},
      {"O digit", header(100, 1, 1, 0, 2) + "a" + nul,
       "record 1 at byte 0: not a Level 4 record (type 100)", 0},
      {"P digit", header(60, 1, 1, 0, 2) + "a" + nul,
       "record 1 at byte 0: not a Level 4 record (type 60)", 0},
      {"T digit", header(3, 1, 1, 0, 2) + "a" + nul,
       "record 1 at byte 0: not a Level 4 record (type 3)", 0},
      {"sparse", header(2, 1, 1, 0, 2) + "a" + nul,
       "record 1 at byte 0: sparse matrices are not supported", 0},
      {"VAX", header(2000, 1, 1, 0, 2) + "a" + nul,
       "record 1 at byte 0: VAX or Cray number format is not supported", 0},
      {"negative rows", good + header(0, -1, 1, 0, 2) + "b" + nul,
       "record 2 at byte 30: negative size -1x1", 1},
      {"negative columns", header(0, 2, -2147483647 - 1, 0, 2) + "b" + nul,
       "record 1 at byte 0: negative size 2x-2147483648", 0},
      {"imaginary flag", header(0, 1, 1, 2, 2) + "a" + nul + doubleBytes(1),
       "record 1 at byte 0: imaginary flag 2 is neither 0 nor 1", 0},
      {"no name", header(0, 1, 1, 0, 0) + doubleBytes(1),
       "record 1 at byte 0: name length 0 is less than 1", 0},
      {"name too long", header(0, 1, 1, 0, 1000) + "a" + nul,
       "record 1 at byte 0: name of 1000 bytes runs past the end of the file", 0},
      {"name without NUL", header(0, 0, 0, 0, 2) + "ab",
       "record 1 at byte 0: name is not terminated by a NUL byte", 0},
      {"NUL inside name", header(0, 0, 0, 0, 4) + "a" + nul + "b" + nul,
       "record 1 at byte 0: name holds a NUL byte before its end", 0},
      {"elements cut",
       header(0, 2, 2, 0, 2) + "a" + nul + doubleBytes(1) + doubleBytes(2) + doubleBytes(3),
       "record 1 'a' at byte 0: 2x2 matrix of 8-byte elements does not fit in the 24 bytes left",
       0},
      {"imaginary part missing", good + header(0, 1, 1, 1, 2) + "z" + nul + doubleBytes(1),
       "record 2 'z' at byte 30: 1x1 complex matrix of 8-byte elements does not fit in the 8 "
       "bytes left",
       1},
      {"sizes that overflow", header(0, 2147483647, 2147483647, 1, 2) + "h" + nul,
       "record 1 'h' at byte 0: 2147483647x2147483647 complex matrix of 8-byte elements does not "
       "fit in the 0 bytes left",
       0},
      {"int16 elements cut", header(30, 1, 2, 0, 2) + "i" + nul + "\x01\x02\x03",
       "record 1 'i' at byte 0: 1x2 matrix of 2-byte elements does not fit in the 3 bytes left", 0},
  };
  for (const Case& c : cases) {
    // A copy of exactly the bytes, so that a read past the end is a read
    // outside the allocation (seen by the sanitizer build).
    std::string bytes(c.bytes);
    MatContents m = readMat(bytes);
    // The whole message is compared, so the record number and the byte offset are checked along
    // with the reason.
    EXPECT_EQ(m.error, c.error) << c.what;
    // A fault must not discard the records already read, nor add the damaged one.
    EXPECT_EQ(m.variables.size(), c.intact) << c.what;
  }
}

// Gives each test a directory to write in and removes it with its contents afterwards, even when
// an assertion ended the test early.
class MatFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir =
        std::filesystem::temp_directory_path() / ("mat_reader_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
};

TEST_F(MatFile, ReadsAFileFromDisk) {
  std::string path = (dir / "m.mat").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(path, std::ios::binary) << record("a", 1, 1, {-2}) << record("b", 1, 1, {1});
  MatContents m = readMatFile(path);
  ASSERT_TRUE(m.ok()) << m.error;
  ASSERT_EQ(m.variables.size(), 2u);
  EXPECT_EQ(m.variables[1].name, "b");
}

TEST_F(MatFile, ReportsFilesThatCannotBeRead) {
  // The text after the colon is the system's own message for the error number, so these
  // expectations hold the Linux wording.
  EXPECT_EQ(readMatFile((dir / "missing.mat").string()).error,
            "cannot open: No such file or directory");
  // Opening a directory for reading succeeds there and the first read fails, which reaches the
  // second error path.
  EXPECT_EQ(readMatFile(dir.string()).error, "cannot read: Is a directory");
}

}  // namespace
