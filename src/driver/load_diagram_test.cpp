/*
 * Runs loadDiagram on real files in a scratch directory and checks the status, the texts, the
 * printed messages and the state of theBlocks. The fixture's write fills one file named "diagram",
 * and load captures what is printed. Since theBlocks is global, the fixture empties it after each
 * test.
 */
#include "driver/load_diagram.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "diagram/blocks.h"
#include "testing/scratch_dir.h"
#include "text/ascii_file.h"

namespace {

class LoadDiagram : public testing::Test {
 protected:
  void TearDown() override { theBlocks.clear(); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Mode "wb" replaces what an earlier call wrote and leaves "\r\n" as given, so the tests control
  // the exact bytes.
  void write(const std::string& bytes) const {
    FILE* f = std::fopen(path("diagram").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  bool exists(const std::string& name) const {
    struct stat info;
    return stat(path(name).c_str(), &info) == 0;
  }
  LoadedDiagram load(const std::string& name, MissingDiagram missing = MissingDiagram::kRefuse) {
    // Drops the text of the previous load, so a check on messages sees the latest call alone.
    messages.str("");
    return loadDiagram(name, messages, missing);
  }

  zorvante_testing::ScratchDir scratch;
  // Initialised from scratch, so it must stay declared after it: members are constructed in the
  // order of declaration.
  const std::string dir = scratch.path();
  std::ostringstream messages;
};

const char kEmpty[] = "// File is empty or doesn't exist\n";

TEST_F(LoadDiagram, ParsesTheDiagramIntoTheBlocks) {
  // "INPUT u" has 7 characters, and 123 spaces bring the line to 130, the longest allowed. If the
  // three bytes of the byte-order mark were counted, the line would be too long and the diagram
  // refused.
  const std::string line1 = "INPUT u" + std::string(123, ' ');
  ASSERT_EQ(line1.size(), ASCIIFile::kMaxLineLength);
  // A byte-order mark does not count toward the first line.
  write("\xEF\xBB\xBF" + line1 + "\r\nOUTPUT y u\r\n");
  LoadedDiagram loaded = load(path("diagram"));
  EXPECT_EQ(loaded.status, DiagramLoad::kParsed);
  EXPECT_EQ(messages.str(), "");
  EXPECT_EQ(theBlocks.entries(), 2u);
  ASSERT_TRUE(loaded.identity.has_value());
  struct stat info;
  ASSERT_EQ(stat(path("diagram").c_str(), &info), 0);
  // The inode shows that the identity is that of the file on disk, not something derived from its
  // name.
  EXPECT_EQ(loaded.identity->inode, info.st_ino);
}

TEST_F(LoadDiagram, ReportsAnEmptyOrMissingDiagram) {
  // A tool prints its own message, naming the file.
  LoadedDiagram refused = load(path("diagram"));
  EXPECT_EQ(refused.status, DiagramLoad::kEmpty);
  EXPECT_EQ(refused.reason, "cannot open: No such file or directory");
  EXPECT_EQ(messages.str(), "");
  EXPECT_FALSE(exists("diagram")) << "reported, not created";

  // The same missing name now gets created and the message printed, yet the status is still
  // kEmpty.
  EXPECT_EQ(load(path("diagram"), MissingDiagram::kCreate).status, DiagramLoad::kEmpty);
  EXPECT_EQ(messages.str(), kEmpty);
  EXPECT_TRUE(exists("diagram"));

  // A file holding nothing but a byte-order mark counts as empty, just like one of zero bytes.
  for (const char* bytes : {"", "\xEF\xBB\xBF"}) {
    write(bytes);
    LoadedDiagram empty = load(path("diagram"));
    EXPECT_EQ(empty.status, DiagramLoad::kEmpty);
    EXPECT_EQ(empty.reason, "empty file");
    EXPECT_EQ(messages.str(), "");
    EXPECT_EQ(load(path("diagram"), MissingDiagram::kCreate).status, DiagramLoad::kEmpty);
    EXPECT_EQ(messages.str(), kEmpty);
  }
}

TEST_F(LoadDiagram, ARejectedDiagramLeavesNoBlocks) {
  // The first statement is valid and the second is refused, so the check on entries shows that the
  // block already read does not stay behind.
  write("INPUT u\r\nGAIN 5\r\n");
  EXPECT_EQ(load(path("diagram")).status, DiagramLoad::kRejected);
  EXPECT_EQ(messages.str(), "//ERROR: Invalid BLOCK or FACTOR keyword\n  STATEMENT: \"GAIN 5\"\n");
  EXPECT_EQ(theBlocks.entries(), 0u);
}

TEST_F(LoadDiagram, SaysWhyADiagramCannotBeRead) {
  // A directory exists, so asking for creation changes nothing. There is no system error to quote,
  // hence the plain "not a regular file".
  mkdir(path("sub").c_str(), 0755);
  LoadedDiagram directory = load(path("sub"), MissingDiagram::kCreate);
  EXPECT_EQ(directory.status, DiagramLoad::kFatal);
  EXPECT_EQ(directory.fatal, "[OPERR] Could not open file " + path("sub"));
  EXPECT_EQ(directory.reason, "not a regular file");

  // The parent directory is missing, so the file cannot be created either, and the outcome is
  // fatal instead of empty.
  LoadedDiagram nowhere = load(path("nodir/diagram"), MissingDiagram::kCreate);
  EXPECT_EQ(nowhere.status, DiagramLoad::kFatal);
  EXPECT_EQ(nowhere.fatal, "[OPERR] Could not open file " + path("nodir/diagram"));
  EXPECT_EQ(nowhere.reason, "cannot open: No such file or directory");

  // One byte over the limit is enough. The content does not matter, because the size is refused
  // before any parsing.
  write(std::string(kMaxDiagramBytes + 1, '*'));
  LoadedDiagram large = load(path("diagram"));
  EXPECT_EQ(large.status, DiagramLoad::kFatal);
  EXPECT_EQ(large.fatal, "Diagram " + path("diagram") + " is larger than 16 MiB");
  EXPECT_EQ(large.reason, "larger than 16 MiB");
  EXPECT_EQ(messages.str(), "");
}

}  // namespace
