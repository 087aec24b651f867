#include "system/system_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// One Level 4 record of doubles, little-endian: type, mrows, ncols, imagf,
// namlen, the name with its NUL, the real part, the imaginary part.
std::string record(const std::string& name, int32_t rows, int32_t cols,
                   const std::vector<double>& re, const std::vector<double>& im = {},
                   int32_t type = 0) {
  std::string bytes;
  auto put = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
  const int32_t head[5] = {type, rows, cols, im.empty() ? 0 : 1,
                           static_cast<int32_t>(name.size() + 1)};
  put(head, sizeof head);
  put(name.c_str(), name.size() + 1);
  put(re.data(), re.size() * sizeof(double));
  put(im.data(), im.size() * sizeof(double));
  return bytes;
}

// 1/(s + 2) with one state.
std::string unityLoop() {
  return record("a", 1, 1, {-2}) + record("b", 1, 1, {1}) + record("c", 1, 1, {1}) +
         record("d", 1, 1, {0});
}

class SystemFileTest : public testing::Test {
 protected:
  SystemFileTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "system-file-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~SystemFileTest() override { std::filesystem::remove_all(dir); }

  SystemFile read(const std::string& bytes) {
    const std::string path = dir + "/x.mat";
    std::ofstream(path, std::ios::binary) << bytes;
    return readSystemFile(path);
  }

  std::string dir;
};

TEST_F(SystemFileTest, FindsTheSystemAmongTheVariables) {
  SystemFile file = read(record("note", 1, 2, {104, 105}, {}, 1) + unityLoop());
  ASSERT_TRUE(file.ok()) << file.error;
  ASSERT_EQ(file.variables.size(), 5u);
  EXPECT_TRUE(file.variables[0].text);
  EXPECT_EQ(file.variables[0].className, "char");
  ASSERT_TRUE(file.system);
  EXPECT_EQ(file.system->a, Eigen::MatrixXd::Constant(1, 1, -2.0));
  EXPECT_EQ(file.system->d, Eigen::MatrixXd::Zero(1, 1));
}

TEST_F(SystemFileTest, KeepsColumnOrderAndEmptyMatrices) {
  SystemFile file = read(record("a", 0, 0, {}) + record("b", 0, 2, {}) + record("c", 3, 0, {}) +
                         record("d", 3, 2, {1, 1, 0, 0, -1, 1}));
  ASSERT_TRUE(file.system) << file.error;
  Eigen::MatrixXd d(3, 2);
  d << 1, 0, 1, -1, 0, 1;
  EXPECT_EQ(file.system->d, d);
  EXPECT_EQ(file.system->states(), 0);
  EXPECT_EQ(file.system->c.rows(), 3);
}

TEST_F(SystemFileTest, AFileWithoutTheFourHoldsNoSystemButIsRead) {
  SystemFile file = read(record("a", 1, 1, {1}) + record("b", 1, 1, {2}));
  EXPECT_TRUE(file.ok());
  EXPECT_FALSE(file.system);
  EXPECT_EQ(file.variables.size(), 2u);
}

TEST_F(SystemFileTest, SaysWhatKeepsTheFourFromBeingASystem) {
  struct Case {
    std::string bytes;
    const char* error;
  };
  const std::string b = record("b", 2, 1, {1, 0}), c = record("c", 1, 2, {1, 0});
  const std::string a = record("a", 2, 2, {0, 0, 0, 0}), d = record("d", 1, 1, {0});
  const Case cases[] = {
      {record("a", 2, 1, {0, 0}) + b + c + d, "a is 2x1, not square"},
      {a + record("b", 1, 1, {1}) + c + d, "b is 1x1, but a is 2x2"},
      {a + b + record("c", 1, 3, {1, 0, 0}) + d, "c is 1x3, but a is 2x2"},
      {a + b + c + record("d", 1, 2, {0, 0}), "d is 1x2, but b is 2x1 and c is 1x2"},
      {a + b + c + record("d", 1, 1, {0}, {1}), "d is complex"},
      {a + b + record("c", 1, 2, {65, 66}, {}, 1) + d,
       "c is a char array, not a matrix of numbers"},
  };
  for (const Case& k : cases) {
    SystemFile file = read(k.bytes);
    EXPECT_FALSE(file.system);
    EXPECT_EQ(file.error, k.error);
    EXPECT_EQ(file.variables.size(), 4u) << "every variable is still listed";
  }
}

TEST_F(SystemFileTest, ReportsAFaultAfterWhatWasRead) {
  const std::string first = record("a", 1, 1, {-2});
  std::string cut = first + record("b", 1, 1, {1});
  cut.resize(cut.size() - 3);
  SystemFile file = read(cut);
  EXPECT_EQ(file.error, "variable 2 'b' is damaged or cut short");
  ASSERT_EQ(file.variables.size(), 1u);
  EXPECT_EQ(file.variables[0].real, std::vector<double>{-2});
  // A size no file can hold is refused before anything is allocated.
  EXPECT_EQ(read(first + record("h", -3, 1, {})).error, "variable 2 is damaged");
}

TEST_F(SystemFileTest, RefusesWhatIsNoMatFile) {
  EXPECT_EQ(read("").error, "empty file");
  EXPECT_EQ(read("This is a text file.\n").error, "not a MAT-file");
  EXPECT_EQ(readSystemFile(dir + "/missing.mat").error, "cannot open: No such file or directory");
  EXPECT_EQ(readSystemFile(dir).error, "not a regular file");
}

}  // namespace
