/*
 * Exercises readSystemFile from bytes on disk to the result it returns. A test joins records into
 * one string, read() writes that to a scratch file and hands it to the reader, and the variables,
 * system, notes or error text that come back are compared. Records from matRecord() stand one
 * after another with nothing before them, while Level 5 elements need level5Header() in front.
 * Error texts are compared whole, so rewording a message in the reader means changing it here too.
 */
#include "system/system_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "testing/mat_elements.h"
#include "testing/mat_records.h"
#include "testing/scratch_dir.h"

namespace {

using namespace zorvante_testing;

// 1/(s + 2) with one state.
std::string unityLoop() {
  // As c*b/(s - a) + d this is 1*1/(s - (-2)) + 0.
  return matRecord("a", 1, 1, {-2}) + matRecord("b", 1, 1, {1}) + matRecord("c", 1, 1, {1}) +
         matRecord("d", 1, 1, {0});
}

// Turns a string of bytes into a file and reads it back. Every call of read() within one test uses
// the same path, so a result has to come from what was returned, not from the file of an earlier
// call. `partial` goes straight through to the reader, for tests that look at what was read before
// a failure.
class SystemFileTest : public testing::Test {
 protected:
  Result<SystemFile> read(const std::string& bytes, std::vector<MatVariable>* partial = nullptr) {
    const std::string path = dir.file("x.mat");
    writeBytes(path, bytes);
    return readSystemFile(path, partial);
  }

  ScratchDir dir;
};

TEST_F(SystemFileTest, FindsTheSystemAmongTheVariables) {
  // 104 and 105 are the codes of "hi". The text stands before the four matrices, so the system has
  // to be found by name and not by position.
  Result<SystemFile> file = read(matRecord("note", 1, 2, {104, 105}, {}, 1) + unityLoop());
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_EQ(file->variables.size(), 5u);
  EXPECT_TRUE(file->variables[0].text);
  EXPECT_EQ(file->variables[0].className, "char");
  ASSERT_TRUE(file->system);
  EXPECT_EQ(file->system->a, Eigen::MatrixXd::Constant(1, 1, -2.0));
  EXPECT_EQ(file->system->d, Eigen::MatrixXd::Zero(1, 1));
}

// The text matrices of names, 0x0 among them, read back as character codes.
TEST_F(SystemFileTest, ReadsTextMatricesAfterTheSystem) {
  Result<SystemFile> file =
      read(unityLoop() + matRecord("inputs", 2, 2, {'R', 'D', ' ', '2'}, {}, 1) +
           matRecord("states", 0, 0, {}, {}, 1));
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file->system);
  ASSERT_EQ(file->variables.size(), 6u);
  // The four matrices of unityLoop() take places 0 to 3. Stored column by column, the 2x2 text has
  // the rows "R " and "D2".
  const MatVariable& inputs = file->variables[4];
  EXPECT_EQ(inputs.name, "inputs");
  EXPECT_TRUE(inputs.text && inputs.hasValues);
  EXPECT_EQ(inputs.real, (std::vector<double>{'R', 'D', ' ', '2'}));
  const MatVariable& states = file->variables[5];
  // hasValues has to be true even with no characters: it tells an empty matrix that was read from
  // a variable listed by its head alone.
  EXPECT_TRUE(states.text && states.hasValues);
  EXPECT_EQ(states.dims, (std::vector<size_t>{0, 0}));
}

TEST_F(SystemFileTest, KeepsColumnOrderAndEmptyMatrices) {
  // A system without states, with two inputs and three outputs: only d carries numbers, yet b and
  // c must keep their nonzero dimension for the sizes to fit.
  Result<SystemFile> file =
      read(matRecord("a", 0, 0, {}) + matRecord("b", 0, 2, {}) + matRecord("c", 3, 0, {}) +
           matRecord("d", 3, 2, {1, 1, 0, 0, -1, 1}));
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file->system);
  Eigen::MatrixXd d(3, 2);
  // Eigen's << fills row by row, the file column by column: the columns 1, 1, 0 and 0, -1, 1
  // become the rows 1 0, 1 -1 and 0 1.
  d << 1, 0, 1, -1, 0, 1;
  EXPECT_EQ(file->system->d, d);
  EXPECT_EQ(file->system->states(), 0);
  EXPECT_EQ(file->system->c.rows(), 3);
}

// Missing c and d is no failure: the result is ok and just its system is unset.
TEST_F(SystemFileTest, AFileWithoutTheFourHoldsNoSystemButIsRead) {
  Result<SystemFile> file = read(matRecord("a", 1, 1, {1}) + matRecord("b", 1, 1, {2}));
  ASSERT_TRUE(file.ok());
  EXPECT_FALSE(file->system);
  EXPECT_EQ(file->variables.size(), 2u);
}

TEST_F(SystemFileTest, SaysWhatKeepsTheFourFromBeingASystem) {
  struct Case {
    std::string bytes;
    const char* error;
  };
  // A fitting set with two states, one input and one output; each case below replaces one of the
  // four, so the message can only be about that change.
  const std::string b = matRecord("b", 2, 1, {1, 0}), c = matRecord("c", 1, 2, {1, 0});
  const std::string a = matRecord("a", 2, 2, {0, 0, 0, 0}), d = matRecord("d", 1, 1, {0});
  const Case cases[] = {
      {matRecord("a", 2, 1, {0, 0}) + b + c + d, "a is 2x1, not square"},
      {a + matRecord("b", 1, 1, {1}) + c + d, "b is 1x1, but a is 2x2"},
      {a + b + matRecord("c", 1, 3, {1, 0, 0}) + d, "c is 1x3, but a is 2x2"},
      {a + b + c + matRecord("d", 1, 2, {0, 0}), "d is 1x2, but b is 2x1 and c is 1x2"},
      {a + b + c + matRecord("d", 1, 1, {0}, {1}), "d is complex"},
      {a + b + matRecord("c", 1, 2, {65, 66}, {}, 1) + d,
       "c is a char array, not a matrix of numbers"},
  };
  for (const Case& k : cases) {
    // Fresh for each case, so that the count of 4 cannot include variables of the case before.
    std::vector<MatVariable> listed;
    Result<SystemFile> file = read(k.bytes, &listed);
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.error(), k.error);
    EXPECT_EQ(listed.size(), 4u) << "every variable is still listed";
  }
}

TEST_F(SystemFileTest, ReportsAFaultAfterWhatWasRead) {
  const std::string first = matRecord("a", 1, 1, {-2});
  std::string cut = first + matRecord("b", 1, 1, {1});
  // Takes the end off b but leaves its name readable, which the message quotes. Variables are
  // numbered from 1 there.
  cut.resize(cut.size() - 3);
  std::vector<MatVariable> before;
  Result<SystemFile> file = read(cut, &before);
  EXPECT_EQ(file.error(), "variable 2 'b' is damaged or cut short");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].real, std::vector<double>{-2});
  // A size no file can hold is refused before anything is allocated.
  EXPECT_EQ(read(first + matRecord("h", -3, 1, {})).error(),
            "variable 2 'h' has a negative size: -3x1");
}

TEST_F(SystemFileTest, RefusesClaimsBeforeMatioSeesThem) {
  struct Case {
    std::string bytes;
    const char* error;
    size_t before;  // variables read before the fault
  };
  const int32_t most = 2147483647;
  const std::string empty = matRecord("a", 0, 0, {}) + matRecord("c", 0, 0, {});
  // An element count alone would let 0x2147483647 through, as the product is 0, so the dimension
  // itself must be refused. In the last case substr(8) drops the true tag of matrix() for one
  // claiming 1200000048 bytes: 150000000 doubles of 8 bytes, plus 48 for flags (16), dimensions
  // (16), name (8) and data tag (8).
  const Case cases[] = {
      // No states and no outputs: b and d would give 2^31 - 1 inputs to name.
      {matRecord("a", 0, 0, {}) + matRecord("b", 0, most, {}) + matRecord("c", 0, 0, {}) +
           matRecord("d", 0, most, {}),
       "variable 2 'b' is 0x2147483647, larger than the file can hold", 1},
      {matRecord("a", 0, 0, {}) + matRecord("b", 0, -1, {}) + matRecord("c", 0, 0, {}) +
           matRecord("d", 0, -1, {}),
       "variable 2 'b' has a negative size: 0x-1", 1},
      {level5Header() + doubles("a", 1, 1, {1}) +
           matrix("c", kMxCell, {1, most}, tag(kMiMatrix, 0)),
       "variable 2 'c' claims more elements than the file can hold", 1},
      // Its head as a file of 150 million zeros has it, without the zeros.
      {level5Header() +
           compressed(tag(kMiMatrix, 1200000048) +
                      matrix("z", kMxDouble, {1, 150000000}, tag(kMiDouble, 1200000000)).substr(8)),
       "variable 1 'z' holds 150000000 elements; compressed variables may hold 67108864 in all", 0},
  };
  for (const Case& k : cases) {
    std::vector<MatVariable> before;
    EXPECT_EQ(read(k.bytes, &before).error(), k.error);
    EXPECT_EQ(before.size(), k.before) << k.error;
  }
}

TEST_F(SystemFileTest, TheLastOfVariablesOfTheSameNameHolds) {
  // As MATLAB, Octave and SciPy load it: a = 5, an unstable system.
  Result<SystemFile> file =
      read(matRecord("a", 1, 1, {-1}) + matRecord("b", 1, 1, {1}) + matRecord("c", 1, 1, {1}) +
           matRecord("d", 1, 1, {0}) + matRecord("a", 1, 1, {7}) + matRecord("b", 1, 1, {2}) +
           matRecord("a", 1, 1, {5}));
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file->system);
  EXPECT_EQ(file->system->a(0, 0), 5.0);
  EXPECT_EQ(file->system->b(0, 0), 2.0);
  std::vector<std::string> names;
  for (const MatVariable& v : file->variables) names.push_back(v.name);
  // The kept variables stand where their last occurrence does: c is third in the file, d fourth, b
  // sixth and a seventh.
  EXPECT_EQ(names, (std::vector<std::string>{"c", "d", "b", "a"}));
  EXPECT_EQ(file->notes,
            (std::vector<std::string>{"variable b appears 2 times; the last one is used",
                                      "variable a appears 3 times; the last one is used"}));
  // Once each: no note.
  EXPECT_TRUE(read(unityLoop())->notes.empty());
}

TEST_F(SystemFileTest, RefusesWhatIsNoRegularFileWithoutWaiting) {
  // A named pipe without a writer: opening it for reading would wait for one.
  const std::string fifo = dir.file("f.mat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Runs on a thread of its own, so that a reader stuck in opening the pipe can be noticed here
  // after ten seconds instead of hanging the test.
  std::future<std::string> error =
      std::async(std::launch::async, [&fifo] { return readSystemFile(fifo).error(); });
  if (error.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Lets the reader go, so that the test ends.
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    ADD_FAILURE() << "the reader waits on a named pipe";
  }
  // get() waits for the thread to finish, which also keeps `fifo`, captured by reference, alive
  // for as long as the reader uses it.
  EXPECT_EQ(error.get(), "not a regular file");
  EXPECT_EQ(readSystemFile("/dev/null").error(), "not a regular file");
  EXPECT_EQ(readSystemFile(dir.path()).error(), "not a regular file");
}

TEST_F(SystemFileTest, RefusesWhatIsNoMatFile) {
  EXPECT_EQ(read("").error(), "empty file");
  EXPECT_EQ(read("This is a text file.\n").error(), "not a MAT-file");
  // Nothing has written missing.mat, so opening it fails and the system's own text for the error
  // follows "cannot open: ".
  EXPECT_EQ(readSystemFile(dir.file("missing.mat")).error(),
            "cannot open: No such file or directory");
  EXPECT_EQ(readSystemFile(dir.path()).error(), "not a regular file");
}

}  // namespace
