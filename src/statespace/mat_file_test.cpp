/*
 * Pins down the bytes of Level 4 records, then the files that StateEqns::saveMATLABFile puts on
 * disk from them. The first tests compare with bytes written out by hand; later ones take
 * matRecordBytes and textRecordBytes as the reference for savemat and for whole files, so a
 * mistake in the layout shows best in the early tests. The file tests work through a fixture that
 * holds a scratch directory and the message last printed. The umask, the file size limit and the
 * signal handler belong to the whole process, so the tests that change them put them back before
 * checking the result.
 */
#include "statespace/mat_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "diagram/named_signals.h"
#include "statespace/state_eqns.h"
#include "testing/mat_records.h"
#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::parseMatRecords;
using zorvante_testing::readBytes;
using zorvante_testing::ScratchDir;
using zorvante_testing::textRows;
using zorvante_testing::writeBytes;

// Takes ints so that bytes above 0x7F can be listed without a narrowing error; the cast keeps the
// low eight bits. Zeros stay in the string, since it grows by push_back and not from a C string.
std::string bytes(const std::vector<int>& values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// 30 bytes: 20 of header, 2 of name, 8 of data. The name length is 2 because it counts the NUL,
// and 0.5 is 0x3FE0000000000000, so its last two bytes are E0 3F.
TEST(MatRecordBytes, OneByOneRecord) {
  const double half = 0.5;
  EXPECT_EQ(matRecordBytes(0, "d", 1, 1, 0, &half, nullptr),
            bytes({0, 0, 0, 0, 1, 0, 0,    0,   1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x64, 0,  //
                   0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
}

TEST(MatRecordBytes, ElementsGoColumnByColumn) {
  Eigen::MatrixXd m(2, 2);
  // The comma initialiser fills row by row, but Eigen stores by column unless told otherwise, so
  // m.data() runs 1, 3, 2, 4.
  m << 1, 2, 3, 4;
  const std::string record = matRecordBytes(0, "a", 2, 2, 0, m.data(), nullptr);
  ASSERT_EQ(record.size(), 22u + 32u);
  const double one = 1, three = 3, two = 2, four = 4;
  // Cutting 22 bytes off a record with a one-letter name leaves its elements, here the eight bytes
  // of one double.
  EXPECT_EQ(record.substr(22), matRecordBytes(0, "x", 1, 1, 0, &one, nullptr).substr(22) +
                                   matRecordBytes(0, "x", 1, 1, 0, &three, nullptr).substr(22) +
                                   matRecordBytes(0, "x", 1, 1, 0, &two, nullptr).substr(22) +
                                   matRecordBytes(0, "x", 1, 1, 0, &four, nullptr).substr(22));
  // 3.0 is 0x4008000000000000.
  EXPECT_EQ(record.substr(30, 8), bytes({0, 0, 0, 0, 0, 0, 0x08, 0x40}));
  // Row and column counts lie at bytes 4 to 11. Both are 2 here, so a swap of the two would pass;
  // the empty shapes 0x3 and 2x0 below tell them apart.
  EXPECT_EQ(record.substr(4, 8), bytes({2, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(MatRecordBytes, EmptyMatrixIsHeaderAndNameOnly) {
  for (auto [rows, cols] : {std::pair{0, 3}, std::pair{2, 0}, std::pair{0, 0}}) {
    // Null data is allowed here because the element count is 0 and the pointer is not read. The
    // counts still go into the header as given, so 0x3 does not turn into 0x0.
    const std::string record = matRecordBytes(0, "b", rows, cols, 0, nullptr, nullptr);
    ASSERT_EQ(record.size(), 22u);
    EXPECT_EQ(record.substr(4, 4), bytes({rows, 0, 0, 0}));
    EXPECT_EQ(record.substr(8, 4), bytes({cols, 0, 0, 0}));
    EXPECT_EQ(record.substr(20), bytes({'b', 0}));
  }
}

TEST(MatRecordBytes, LongerNamesAndImaginaryPart) {
  const double re = 1, im = -2;
  // A type of -1 shows that negative header values are written in two's complement. The real part
  // starts at 20 + 4 = 24 and the imaginary part follows it at 32.
  const std::string record = matRecordBytes(-1, "abc", 1, 1, 1, &re, &im);
  ASSERT_EQ(record.size(), 20u + 4u + 16u);
  EXPECT_EQ(record.substr(0, 4), bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(record.substr(12, 8), bytes({1, 0, 0, 0, 4, 0, 0, 0}));
  // The length is given because a string made from the literal alone would end before the NUL.
  EXPECT_EQ(record.substr(20, 4), std::string("abc\0", 4));
  // -2.0 is 0xC000000000000000.
  EXPECT_EQ(record.substr(32), bytes({0, 0, 0, 0, 0, 0, 0, 0xC0}));
}

// Each character a double; 'R' is 0x52, 0x4054800000000000; ' ' 0x4040000000000000.
TEST(TextRecordBytes, RowsPaddedWithBlanksColumnByColumn) {
  const std::string record = textRecordBytes("inputs", {"R", "Yy"});
  // The longest row has 2 characters, so the matrix is 2x2: 20 bytes of header, 7 for "inputs"
  // with its NUL and 4 doubles, 59 in all.
  ASSERT_EQ(record.size(), 20u + 7u + 4u * 8u);
  EXPECT_EQ(record.substr(0, 20),
            bytes({1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(record.substr(20, 7), std::string("inputs\0", 7));
  EXPECT_EQ(record.substr(27, 8), bytes({0, 0, 0, 0, 0, 0x80, 0x54, 0x40}));
  // "R" is padded to "R ", then the first characters R, Y come before the second ones, blank and
  // y.
  const double codes[] = {'R', 'Y', ' ', 'y'};
  EXPECT_EQ(record.substr(27), matRecordBytes(1, "inputs", 2, 2, 0, codes, nullptr).substr(27));
}

// No names give 0x0, not 0xN or Nx0: every reader takes it for an empty text.
TEST(TextRecordBytes, NoRowsAreAnEmptyMatrix) {
  EXPECT_EQ(textRecordBytes("states", {}),
            bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}) +
                std::string("states\0", 7));
}

// Bytes beyond ASCII keep their value: readers take them for Latin-1.
TEST(TextRecordBytes, CharacterCodesAreUnsigned) {
  // Where char is signed this byte is -23; textRecordBytes must go through unsigned char to store
  // 233.
  const std::string record = textRecordBytes("x", {"\xe9"});
  const double code = 0xe9;
  EXPECT_EQ(record, matRecordBytes(1, "x", 1, 1, 0, &code, nullptr));
}

TEST(Savemat, WritesTheRecordAndReportsAFailedWrite) {
  ScratchDir dir;
  const double value = 0.5;
  FILE* out = fopen(dir.file("r.mat").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(savemat(out, 0, "d", 1, 1, 0, &value, nullptr));
  fclose(out);
  // On a little-endian host savemat writes a real matrix by a path of its own, without
  // matRecordBytes, so this comparison keeps the two encoders in step. The fclose above matters:
  // until then the bytes may still sit in the stream's buffer.
  EXPECT_EQ(readBytes(dir.file("r.mat")), matRecordBytes(0, "d", 1, 1, 0, &value, nullptr));

  FILE* readOnly = fopen(dir.file("r.mat").c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  // A stream opened for reading refuses the first fwrite, which gives a failure without needing a
  // full disk.
  EXPECT_FALSE(savemat(readOnly, 0, "d", 1, 1, 0, &value, nullptr));
  fclose(readOnly);
}

// A closed system of two states, one input and one output.
StateEqns twoStateSystem() {
  StateEqns S(2, 1, 1, 1, 0);
  // The writer takes each record's shape from n, Nr and Nc, not from the matrix, so the matrices
  // must have just these shapes; a smaller one would be read past its end.
  S.Ap = (Eigen::MatrixXd(2, 2) << 0, 1, -2, -3).finished();
  S.Bp = (Eigen::MatrixXd(2, 1) << 0, 1).finished();
  S.Gp = (Eigen::MatrixXd(1, 2) << 1, 0.5).finished();
  S.Hp = (Eigen::MatrixXd(1, 1) << 0.25).finished();
  return S;
}

// GoogleTest builds a new fixture for each test, so neither files nor messages carry over. Tests
// list the directory after a save to see that no temporary file stays behind.
class SaveMATLABFile : public testing::Test {
 protected:
  // Writes `S` to `name`; what was printed lands in `printed`.
  bool save(const StateEqns& S, const std::string& name,
            const std::optional<FileIdentity>& diagram = std::nullopt,
            const SignalNames* names = nullptr) {
    // A new stream for each call, so `printed` holds the output of the last save alone.
    std::ostringstream out;
    const bool saved = S.saveMATLABFile(name, out, diagram, names);
    printed = out.str();
    return saved;
  }

  static mode_t modeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits and keeps the permissions with the setuid, setgid and sticky bits.
    return info.st_mode & 07777;
  }

  ScratchDir dir;
  std::string printed;
};

TEST_F(SaveMATLABFile, WritesFourRecordsInOrder) {
  const StateEqns S = twoStateSystem();
  ASSERT_TRUE(save(S, dir.file("m.mat")));
  EXPECT_EQ(printed, "");
  const std::string written = readBytes(dir.file("m.mat"));
  // Four records of 22 bytes for header and name make 88, and 4 + 2 + 2 + 1 = 9 doubles make 72.
  EXPECT_EQ(written.size(), 160u);
  auto records = parseMatRecords(written);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  const char* const names[] = {"a", "b", "c", "d"};
  const Eigen::MatrixXd* const values[] = {&S.Ap, &S.Bp, &S.Gp, &S.Hp};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ((*records)[k].name, names[k]);
    EXPECT_EQ((*records)[k].value, *values[k]) << names[k];
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"});
}

// With names the four records stay as they are, and the three text matrices
// follow them, each name a row.
TEST_F(SaveMATLABFile, NamesFollowTheFourRecords) {
  const StateEqns S = twoStateSystem();
  ASSERT_TRUE(save(S, dir.file("plain.mat")));
  const SignalNames names{{"Ref"}, {"Y"}, {"P.x1", "P.x2"}};
  ASSERT_TRUE(save(S, dir.file("m.mat"), std::nullopt, &names));
  EXPECT_EQ(printed, "");
  const std::string written = readBytes(dir.file("m.mat"));
  ASSERT_EQ(written.substr(0, 160), readBytes(dir.file("plain.mat")));
  EXPECT_EQ(written.substr(160), textRecordBytes("inputs", {"Ref"}) +
                                     textRecordBytes("outputs", {"Y"}) +
                                     textRecordBytes("states", {"P.x1", "P.x2"}));

  auto records = parseMatRecords(written, true);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 7u);
  const char* const textNames[] = {"inputs", "outputs", "states"};
  const std::vector<std::string> rows[] = {{"Ref"}, {"Y"}, {"P.x1", "P.x2"}};
  for (int k = 0; k < 3; ++k) {
    // The text records come after a, b, c and d, hence the offset of 4.
    const auto& record = (*records)[4 + k];
    EXPECT_EQ(record.name, textNames[k]);
    EXPECT_EQ(record.type, 1);
    EXPECT_EQ(textRows(record), rows[k]);
  }
}

// A system without states or inputs: its text matrices are 0x0.
TEST_F(SaveMATLABFile, NoStatesGiveEmptyTextMatrices) {
  StateEqns S(0, 0, 0, 2, 0);
  // With two rows and no columns, d is a record without elements.
  S.Hp = Eigen::MatrixXd::Zero(2, 0);
  const SignalNames names{{}, {"Y", "Long"}, {}};
  ASSERT_TRUE(save(S, dir.file("m.mat"), std::nullopt, &names));
  auto records = parseMatRecords(readBytes(dir.file("m.mat")), true);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 7u);
  EXPECT_EQ((*records)[4].value.size(), 0);
  // A size of 0 would fit 2x0 or 0x3 as well, so the dimensions are looked at too.
  EXPECT_EQ((*records)[4].value.cols(), 0);
  // The padding is part of the stored text: "Y" comes back with three blanks, as wide as "Long".
  EXPECT_EQ(textRows((*records)[5]), (std::vector<std::string>{"Y   ", "Long"}));
  EXPECT_EQ((*records)[6].value.rows(), 0);
  EXPECT_EQ((*records)[6].value.cols(), 0);
}

TEST_F(SaveMATLABFile, NewFileGetsTheModeOfAPlainCreate) {
  for (mode_t mask : {022, 077, 002}) {
    const mode_t saved = umask(mask);
    // A name for each mask, so every save creates a file; replacing one would keep the mode of the
    // first.
    const std::string name = dir.file("new" + std::to_string(mask) + ".mat");
    const bool ok = save(twoStateSystem(), name);
    // Restored before the assertion, which leaves the test on failure and would pass the mask on
    // to later tests.
    umask(saved);
    ASSERT_TRUE(ok);
    // For example, mask 022 gives 0644 and 077 gives 0600.
    EXPECT_EQ(modeOf(name), 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(SaveMATLABFile, ReplacedFileKeepsItsMode) {
  const std::string name = dir.file("m.mat");
  // Longer than 160 bytes, so that a tail left over from the old content would show in the size.
  writeBytes(name,
             "an older file, longer than the new one will be ......................"
             "...................................................................."
             "....................................................................");
  // chmod ignores the umask, and 0604 is not what the usual masks give a new file, so finding it
  // again means it was taken over from the old one.
  ASSERT_EQ(chmod(name.c_str(), 0604), 0);
  ASSERT_TRUE(save(twoStateSystem(), name));
  EXPECT_EQ(modeOf(name), 0604u);
  EXPECT_EQ(readBytes(name).size(), 160u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"});
}

TEST_F(SaveMATLABFile, UnwritablePlaceIsReportedAndLeavesNothing) {
  writeBytes(dir.file("plain"), "x");
  ASSERT_EQ(mkdir(dir.file("sub.mat").c_str(), 0755), 0);
  // A missing parent, a parent that is a regular file, and a target that is a directory; the
  // reasons are the system's own error texts.
  const std::pair<std::string, std::string> failures[] = {
      {dir.file("missing/m.mat"), "No such file or directory"},
      {dir.file("plain/m.mat"), "Not a directory"},
      {dir.file("sub.mat"), "Is a directory"}};
  for (const auto& [name, reason] : failures) {
    EXPECT_FALSE(save(twoStateSystem(), name));
    EXPECT_EQ(printed, "//ERROR: Cannot write MAT-file " + name + ": " + reason + "\n");
  }
  // Just what the test itself made: no temporary file remains after any of the failures.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"plain", "sub.mat"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub.mat")));
}

TEST_F(SaveMATLABFile, FailedWriteLeavesTheOldFileAlone) {
  const std::string name = dir.file("m.mat");
  writeBytes(name, "old");
  StateEqns big(16, 1, 1, 1, 0);
  // These 256 doubles alone take 2048 bytes, which is well over the limit set below.
  big.Ap = Eigen::MatrixXd::Ones(16, 16);
  big.Bp = Eigen::MatrixXd::Ones(16, 1);
  big.Gp = Eigen::MatrixXd::Ones(1, 16);
  big.Hp = Eigen::MatrixXd::Ones(1, 1);

  // Files may grow to 1000 bytes only, so the 2000-byte file cannot be
  // written; SIGXFSZ keeps its default action, as in a shell.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Lowers the soft limit only. An unprivileged process may raise that again up to the hard limit,
  // but could not restore a lowered hard limit.
  small.rlim_cur = 1000;
  // The default action of SIGXFSZ ends the process, so save has to return an error without the
  // signal taking effect.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_DFL);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = save(big, name);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(printed, "//ERROR: Cannot write MAT-file " + name + ": File too large\n");
  EXPECT_EQ(readBytes(name), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"});
}

TEST_F(SaveMATLABFile, RefusesToOverwriteTheDiagramFile) {
  const std::string diagramName = dir.file("d.dia");
  writeBytes(diagramName, "INPUT R\n");
  // A hard link has the device and inode of the diagram under another name, so comparing names
  // would miss it.
  ASSERT_EQ(link(diagramName.c_str(), dir.file("alias.mat").c_str()), 0);
  struct stat info;
  ASSERT_EQ(stat(diagramName.c_str(), &info), 0);
  const FileIdentity diagram{info.st_dev, info.st_ino};

  for (const std::string& name : {diagramName, dir.file("alias.mat")}) {
    EXPECT_FALSE(save(twoStateSystem(), name, diagram));
    EXPECT_EQ(printed, "//ERROR: MAT-file " + name + " would overwrite the diagram file\n");
  }
  // The identity check comes before the file is opened for writing, so a refusal leaves the
  // content as it was.
  EXPECT_EQ(readBytes(diagramName), "INPUT R\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"alias.mat", "d.dia"}));

  // Any other file is written as usual.
  EXPECT_TRUE(save(twoStateSystem(), dir.file("m.mat"), diagram));
}

// A device stays a device: it is written, not replaced by a regular file.
TEST_F(SaveMATLABFile, WritesADeviceInPlace) {
  const std::string name = dir.file("null");
  if (mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
  // Without a diagram identity the overwrite check is skipped and the save goes straight to
  // writing.
  EXPECT_TRUE(save(twoStateSystem(), name, std::nullopt));
  EXPECT_EQ(printed, "");
  struct stat info;
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"null"});
}

}  // namespace
