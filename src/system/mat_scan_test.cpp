/*
 * Builds small MAT-files in memory and checks what scanMatFile makes of them. The bytes come from
 * record and element helpers, are written to a scratch file and scanned through a descriptor of
 * it. Two outcomes are told apart: a failed Result for a file that is refused outright, and a
 * MatScan that may carry a fault beside the variables read before it. Most tests are tables of
 * cases whose expected layouts and fault texts are compared word for word, so rewording a message
 * in the scanner means changing it here too.
 */
#include "system/mat_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/mat_elements.h"
#include "testing/mat_records.h"
#include "testing/scratch_dir.h"

namespace {

using namespace zorvante_testing;

constexpr int32_t kMaxInt = 2147483647;

class MatScanTest : public testing::Test {
 protected:
  // The size handed to the scan is that of the string, so it must match what lands on disk. Cases
  // of one test reuse the same path and rely on writeBytes replacing the previous contents.
  Result<MatScan> scan(const std::string& bytes) {
    const std::string path = dir.file("x.mat");
    writeBytes(path, bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    // EXPECT rather than ASSERT, as a fatal assertion returns void and cannot stand in a function
    // that returns a value.
    EXPECT_GE(fd, 0);
    Result<MatScan> scanned = scanMatFile(fd, bytes.size());
    close(fd);
    return scanned;
  }
  // "name RxC, name RxC": what the scan found, for comparing.
  static std::string found(const MatScan& scanned) {
    std::string text;
    for (const ScannedVariable& v : scanned.variables) {
      // The text is empty just before the first variable, so that is the one without a comma; a
      // file with no variables gives "".
      text += (text.empty() ? "" : ", ") + v.name + " ";
      for (size_t k = 0; k < v.dims.size(); ++k) text += (k ? "x" : "") + std::to_string(v.dims[k]);
    }
    return text;
  }

  // GoogleTest builds a new fixture for every TEST_F, so tests do not share this directory, while
  // the cases of one table do.
  ScratchDir dir;
};

// Within a cell or struct such a tag is a whole element and scanElements steps over it; at the top
// of a file the same tag is the fault "has no dimensions".
std::string emptyElement() { return tag(kMiMatrix, 0); }

// A Level 4 record of doubles, all zero, in big-endian byte order.
std::string bigEndianRecord(const std::string& name, int32_t rows, int32_t cols) {
  std::string bytes;
  // The type word 1000 has M = 1 for big-endian and zeros for O, P and T, which is a full matrix
  // of doubles. The name length counts the closing NUL.
  for (int32_t v : {1000, rows, cols, 0, static_cast<int32_t>(name.size() + 1)}) {
    // Shifting from the high byte down gives the same bytes on any host: 1000 becomes 00 00 03 e8.
    // Read as little-endian that is negative, which is what makes level4Head try the swapped
    // value.
    for (int k = 3; k >= 0; --k) bytes += static_cast<char>((v >> (8 * k)) & 0xff);
  }
  // Zeros read alike in either byte order, so the numbers need no swapping; a 2x1 matrix takes 16
  // bytes. Neither dimension may be negative here, as their product sizes the string.
  return bytes + name + '\0' + std::string(8 * rows * cols, '\0');
}

// A cell of `dims` holding `elements`.
std::string cell(const std::string& name, const std::vector<int32_t>& dims,
                 const std::string& elements) {
  // The dimensions are not derived from the elements, which lets a test claim 2147483647 elements
  // and supply one.
  return matrix(name, kMxCell, dims, elements);
}

TEST_F(MatScanTest, ReadsTheLayoutOfSoundFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    int level;
    const char* found;
  };
  // Two elements of two fields make scanElements expect 2 * 2 = 4 entries: a number, an empty
  // element, a 1x2 matrix and a cell. The cell takes the walk one level further down.
  const std::string struct2 =
      matrix("s", kMxStruct, {1, 2},
             fieldNames({"x", "y"}) + doubles("", 1, 1, {1}) + emptyElement() +
                 doubles("", 1, 2, {2, 3}) + cell("", {1, 1}, doubles("", 1, 1, {4})));
  // The sparse case may claim 1000000000 rows because checkDims holds just the columns of a sparse
  // matrix against the bytes left. In "Level 4 text of bytes", type 51 means P = 5, one byte per
  // element, and T = 1, text, so 2x1 takes the two bytes "RD".
  const Case cases[] = {
      {"Level 4", matRecord("a", 1, 1, {-2}) + matRecord("b", 0, 3, {}), 4, "a 1x1, b 0x3"},
      {"Level 5", level5Header() + doubles("a", 2, 1, {1, 2}) + doubles("b", 0, 0, {}), 5,
       "a 2x1, b 0x0"},
      {"a header alone", level5Header(), 5, ""},
      {"a cell of a number and an empty element",
       level5Header() + cell("c", {1, 2}, doubles("", 1, 1, {7}) + emptyElement()), 5, "c 1x2"},
      {"a struct of two elements and two fields", level5Header() + struct2, 5, "s 1x2"},
      {"compressed", level5Header() + compressed(doubles("a", 1, 3, {1, 2, 3})), 5, "a 1x3"},
      {"a compressed struct", level5Header() + compressed(struct2), 5, "s 1x2"},
      {"a sparse matrix of many rows, each column starting",
       level5Header() +
           matrix("sp", kMxSparse, {1000000000, 2},
                  element(kMiInt32, "", false) + element(kMiInt32, words({0, 0, 0}), false) +
                      element(kMiDouble, "", false)),
       5, "sp 1000000000x2"},
      {"three dimensions",
       level5Header() + matrix("t", kMxDouble, {2, 1, 2}, element(kMiDouble, std::string(32, 0))),
       5, "t 2x1x2"},
      {"Level 4, big-endian", bigEndianRecord("a", 2, 1) + bigEndianRecord("b", 0, 0), 4,
       "a 2x1, b 0x0"},
      {"a long name", level5Header() + doubles("servo_loop_gain", 1, 1, {1}), 5,
       "servo_loop_gain 1x1"},
      // Text as zorvante, MATLAB and Octave write it (characters as doubles),
      // as SciPy does (as bytes, type 51), and as a Level 5 char array.
      {"Level 4 text",
       matRecord("a", 0, 0, {}) + matRecord("inputs", 2, 1, {'R', 'D'}, {}, 1) +
           matRecord("states", 0, 0, {}, {}, 1),
       4, "a 0x0, inputs 2x1, states 0x0"},
      {"Level 4 text of bytes",
       matRecord("a", 0, 0, {}) + words({51, 2, 1, 0, 3}) + std::string("io\0RD", 5), 4,
       "a 0x0, io 2x1"},
      {"Level 5 text",
       level5Header() + matrix("outputs", kMxChar, {2, 2},
                               element(4, std::string("Y\0Z\0 \0"
                                                      "2\0",
                                                      8))),
       5, "outputs 2x2"},
  };
  for (const Case& k : cases) {
    Result<MatScan> scanned = scan(k.bytes);
    // Fatal, because the lines below dereference the result; the EXPECTs after it let the
    // remaining cases run.
    ASSERT_TRUE(scanned.ok()) << k.what << ": " << scanned.error();
    EXPECT_TRUE(scanned->fault.ok()) << k.what << ": " << scanned->fault.error();
    EXPECT_EQ(scanned->level, k.level) << k.what;
    EXPECT_EQ(found(*scanned), k.found) << k.what;
  }
}

TEST_F(MatScanTest, RefusesWhatNoHeaderCouldHold) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
    const char* before;  // the variables found before the fault
  };
  // Goes ahead of the faulty record: a bad head or an overlong name in the first record would make
  // scanLevel4 return "not a MAT-file" instead of a fault.
  const std::string a = matRecord("a", 1, 1, {-1});
  const std::string h = level5Header();
  std::string cut = a + matRecord("b", 2, 2, {1, 2, 3, 4});
  // The 2x2 doubles need 32 bytes and 31 remain. 31 / 8 = 3 is less than the count of 4, so the
  // record is cut short.
  cut.resize(cut.size() - 1);
  std::string unnamed = matRecord("b", 1, 1, {1});
  // The single double fills the last 8 bytes, so the ninth from the end closes the name, which
  // then reads "bx" in the fault.
  unnamed[unnamed.size() - 9] = 'x';  // the NUL of the name
  // A cell within a cell within a cell ... one more than may nest.
  std::string deep = doubles("", 1, 1, {1});
  // The loop wraps the number in 65 cells, at depths 0 to 64, so the number itself would be at
  // depth 65. Only the outermost cell is named, since faults name the variable at the top.
  for (int k = 0; k <= kMaxNesting; ++k) deep = cell(k == kMaxNesting ? "n" : "", {1, 1}, deep);
  // 2147483647 squared is just under 2^62, so product() still returns it and the bytes left refuse
  // it. An empty matrix passes that test with a count of 0, hence the separate check of its
  // dimensions against the file size. Three doubles for a 2x2 matrix pass checkDims, which asks
  // one byte per element, and fail in checkPart, where 24 / 8 is not 4.
  const Case cases[] = {
      {"negative columns in Level 4", a + matRecord("b", 0, -1, {}),
       "variable 2 'b' has a negative size: 0x-1", "a 1x1"},
      {"negative rows in Level 4", a + matRecord("b", -3, 1, {}),
       "variable 2 'b' has a negative size: -3x1", "a 1x1"},
      {"an empty matrix of 2^31 - 1 columns", a + matRecord("b", 0, kMaxInt, {}),
       "variable 2 'b' is 0x2147483647, larger than the file can hold", "a 1x1"},
      {"more elements than bytes", matRecord("h", kMaxInt, kMaxInt, {1}),
       "variable 1 'h' claims more elements than the file can hold", ""},
      {"numbers cut short", cut, "variable 2 'b' is damaged or cut short", "a 1x1"},
      {"a name without its NUL", a + unnamed, "variable 2 'bx' is damaged", "a 1x1"},
      {"a head cut short", a + std::string(7, '\0'), "variable 2 is damaged or cut short", "a 1x1"},
      {"a cell of 2^31 - 1 in 184 bytes", h + cell("c", {1, kMaxInt}, emptyElement()),
       "variable 1 'c' claims more elements than the file can hold", ""},
      {"such a cell within a cell",
       h + doubles("a", 1, 1, {1}) + cell("c", {1, 1}, cell("", {1, kMaxInt}, emptyElement())),
       "variable 2 'c' claims more elements than the file can hold", "a 1x1"},
      {"such a cell compressed", h + compressed(cell("c", {kMaxInt, 1}, emptyElement())),
       "variable 1 'c' claims more elements than the file can hold", ""},
      {"a struct of 2^31 - 1 elements",
       h + matrix("s", kMxStruct, {1, kMaxInt}, fieldNames({"x"}) + emptyElement()),
       "variable 1 's' claims more elements than the file can hold", ""},
      {"an element of a cell not a matrix",
       h + cell("c", {1, 2}, emptyElement() + tag(3, 8) + std::string(8, '\0')),
       "variable 1 'c' is damaged", ""},
      {"an element larger than its cell",
       h + cell("c", {1, 1}, tag(kMiMatrix, 64) + std::string(8, '\0')),
       "variable 1 'c' is damaged or cut short", ""},
      {"negative dimensions in Level 5", h + matrix("m", kMxDouble, {2, -2}),
       "variable 1 'm' has a negative size: 2x-2", ""},
      {"one dimension", h + matrix("m", kMxDouble, {2}), "variable 1 'm' has no dimensions", ""},
      {"an element of an unknown type", h + tag(3, 8) + std::string(8, '\0'),
       "variable 1 is damaged", ""},
      {"an element past the end", h + tag(kMiMatrix, 4096) + std::string(8, '\0'),
       "variable 1 is damaged or cut short", ""},
      {"a broken compressed stream", h + tag(kMiCompressed, 8) + std::string(8, 'x'),
       "variable 1 is damaged", ""},
      {"a sparse part that claims more than its matrix holds",
       h + matrix("sp", kMxSparse, {2, 2}, tag(kMiInt32, 64) + std::string(8, '\0')),
       "variable 1 'sp' is damaged or cut short", ""},
      {"a sparse matrix without its numbers",
       h + matrix(
               "sp", kMxSparse, {2, 2},
               element(kMiInt32, words({0}), false) + element(kMiInt32, words({0, 1, 1}), false)),
       "variable 1 'sp' is damaged or cut short", ""},
      {"row indices of bytes",
       h + matrix("sp", kMxSparse, {2, 2},
                  element(kMiInt8, "\x01", false) + element(kMiInt32, words({0, 1, 1}), false) +
                      element(kMiDouble, std::string(8, '\0'), false)),
       "variable 1 'sp' is damaged", ""},
      {"row indices of 2 bytes",
       h + matrix("sp", kMxSparse, {2, 2},
                  element(kMiInt32, "\x01\x00", false) +
                      element(kMiInt32, words({0, 1, 1}), false) +
                      element(kMiDouble, std::string(8, '\0'), false)),
       "variable 1 'sp' is damaged", ""},
      {"fewer numbers than elements",
       h + matrix("m", kMxDouble, {2, 2}, element(kMiDouble, std::string(24, '\0'))),
       "variable 1 'm' is damaged", ""},
      {"numbers of an unknown type",
       h + matrix("m", kMxDouble, {1, 1}, element(11, std::string(8, '\0'))),
       "variable 1 'm' is damaged", ""},
      {"cells nested too deep", h + deep,
       "variable 1 'n' nests cells and structs more than 64 deep", ""},
  };
  for (const Case& k : cases) {
    Result<MatScan> scanned = scan(k.bytes);
    // A damaged variable is no failure of the scan: the Result is ok and the fault sits inside it,
    // next to the variables already found.
    ASSERT_TRUE(scanned.ok()) << k.what << ": " << scanned.error();
    EXPECT_EQ(scanned->fault.error(), k.fault) << k.what;
    EXPECT_EQ(found(*scanned), k.before) << k.what;
  }
}

TEST_F(MatScanTest, HoldsCompressedDataToLimitsInAll) {
  // Sizes are claimed, not stored: the scan reads no number.
  const auto claimed = [](const std::string& name, int32_t cols, uint32_t inflated) {
    std::string m = matrix(name, kMxDouble, {1, cols});
    // Drops the matrix's own 8-byte tag and puts one claiming `inflated` bytes in its place. The
    // claim must exceed the element count, or checkDims would refuse the variable before the
    // limits are reached.
    return compressed(tag(kMiMatrix, inflated) + m.substr(8));
  };
  const int32_t half = static_cast<int32_t>(kMaxCompressedElements / 2);
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
  };
  // In the second case `y` must hold real numbers, as it has to pass before `z` is charged:
  // 33554432 + 33554433 is one over the limit, and the message gives the count of `z` alone. The
  // sparse case reaches the limit through the tag of its real part, since checkDims does not count
  // sparse elements.
  const Case cases[] = {
      {"one variable of too many elements", claimed("z", half * 2 + 1, 1u << 29),
       "variable 1 'z' holds 67108865 elements; compressed variables may hold 67108864 in all"},
      {"two that are too many together",
       compressed(matrix("y", kMxDouble, {half, 1}, element(kMiInt8, std::string(half, '\0')))) +
           claimed("z", half + 1, 1u << 28),
       "variable 2 'z' holds 33554433 elements; compressed variables may hold 67108864 in all"},
      {"one that inflates too far", claimed("z", 1, 0xffffffffu),
       "variable 1 'z' inflates to 4294967295 bytes; compressed variables may take 1073741824 in "
       "all"},
      {"a sparse matrix of too many numbers",
       compressed(tag(kMiMatrix, 1u << 29) +
                  matrix("sp", kMxSparse, {1, 1},
                         element(kMiInt32, "", false) + element(kMiInt32, words({0, 1}), false) +
                             tag(kMiInt8, (1u << 26) + 1))
                      .substr(8)),
       "variable 1 'sp' holds 67108865 elements; compressed variables may hold 67108864 in all"},
      {"an empty one wider than the file", compressed(matrix("e", kMxDouble, {0, kMaxInt})),
       "variable 1 'e' is 0x2147483647, larger than the file can hold"},
  };
  for (const Case& k : cases) {
    Result<MatScan> scanned = scan(level5Header() + k.bytes);
    ASSERT_TRUE(scanned.ok()) << k.what;
    EXPECT_EQ(scanned->fault.error(), k.fault) << k.what;
  }
}

TEST_F(MatScanTest, ShowsANameOnOneLine) {
  EXPECT_EQ(shownName("gain"), "gain");
  // Control characters and 0x7f become \x and two hex digits; bytes from 0x80 up pass unchanged,
  // which keeps UTF-8 readable.
  EXPECT_EQ(shownName("a\nb\x1b[2J\x7f"), "a\\x0ab\\x1b[2J\\x7f");
  EXPECT_EQ(shownName("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9") << "UTF-8 as it is";
  // Checks that the fault text itself goes through shownName, not just that the function works
  // when called directly.
  Result<MatScan> scanned = scan(matRecord("a\nb", 1, -1, {}));
  ASSERT_TRUE(scanned.ok());
  EXPECT_EQ(scanned->fault.error(), "variable 1 'a\\x0ab' has a negative size: 1x-1");
}

TEST_F(MatScanTest, TellsWhatIsNoMatFileToRead) {
  // The 21 bytes are enough for a Level 4 head, but "This" as a number exceeds 4052 in both byte
  // orders, so no type fits.
  EXPECT_EQ(scan("This is a text file.\n").error(), "not a MAT-file");
  // A name that runs past the end of the file, in the first record.
  EXPECT_EQ(scan(std::string("\0\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0\x63\0\0\0a", 21)).error(),
            "not a MAT-file");
  // The version word in the 128-byte header decides this; the zeros after it are not scanned.
  EXPECT_EQ(scan(level5Header(0x0200) + std::string(384, '\0')).error(),
            "a MAT-file of version 7.3, which is not read (save it with -v7)");
}

TEST_F(MatScanTest, WalksAHugeCellOfTheFileQuickly) {
  // 2^20 elements, each a tag: passed over without a read of its own.
  std::string elements;
  // The cell below claims 1024 * 1024 elements, exactly as many as there are 8-byte tags here;
  // with one tag fewer checkDims would refuse it.
  for (int k = 0; k < (1 << 20); ++k) elements += emptyElement();
  const auto start = std::chrono::steady_clock::now();
  Result<MatScan> scanned = scan(level5Header() + cell("c", {1 << 10, 1 << 10}, elements));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(scanned.ok());
  EXPECT_TRUE(scanned->fault.ok()) << scanned->fault.error();
  // The time also covers building the cell and writing the 8 MiB file, so the bound is loose and
  // catches a gross slowdown, not a small one.
  EXPECT_LT(seconds, 5.0);
}

}  // namespace
