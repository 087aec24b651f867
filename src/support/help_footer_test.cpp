/*
 * Builds small installed trees in scratch folders and compares the complete footer text with what
 * each tree should give. The manual line and the language line are decided separately, so the
 * tests add one file, both or neither. The last test checks the path of the running program
 * itself.
 */
#include "support/help_footer.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::ScratchDir;
using zorvante_testing::writeBytes;

// These two lines repeat the fallback texts of helpFooter and must change with them. The manual
// line names docs/zorvante.1 whichever program asks.
const char kSourceManual[] = "Manual: man -l docs/zorvante.1, in the source tree\n";
const char kSourceLanguage[] = "The diagram language: docs/language.md, in the source tree\n";

// An installed tree under a scratch folder: PREFIX/bin and, as asked, the
// manual page of `program` and the language reference.
struct Prefix {
  ScratchDir dir;
  std::string root;  // the scratch folder without symbolic links
  Prefix() {
    char resolved[PATH_MAX];
    // helpFooter returns paths resolved by realpath, so the expected ones must start from a
    // resolved root too; otherwise a temporary folder behind a symbolic link would make them
    // differ.
    root = realpath(dir.path().c_str(), resolved) ? resolved : dir.path();
    // The lookup goes through "bin/../share", which resolves only if bin exists. The executable
    // need not exist, because only the text up to its last slash is used.
    mkdir((root + "/bin").c_str(), 0755);
    mkdir((root + "/share").c_str(), 0755);
  }
  void addManual(const std::string& program) {
    mkdir((root + "/share/man").c_str(), 0755);
    mkdir((root + "/share/man/man1").c_str(), 0755);
    // The content is never read; being a regular file is enough.
    writeBytes(root + "/share/man/man1/" + program + ".1", ".TH\n");
  }
  std::string addLanguage() {
    mkdir((root + "/share/doc").c_str(), 0755);
    mkdir((root + "/share/doc/zorvante").c_str(), 0755);
    writeBytes(root + "/share/doc/zorvante/language.md", "# The diagram language\n");
    return root + "/share/doc/zorvante/language.md";
  }
};

TEST(HelpFooter, InstalledNamesTheManualPageAndTheReferenceByItsAbsolutePath) {
  Prefix prefix;
  prefix.addManual("zorvante-show");
  const std::string language = prefix.addLanguage();
  EXPECT_EQ(helpFooter("zorvante-show", prefix.root + "/bin/zorvante-show"),
            "Manual: man zorvante-show\nThe diagram language: " + language + "\n");
}

TEST(HelpFooter, ThePathIsMadeAbsoluteWithoutDotDot) {
  Prefix prefix;
  const std::string language = prefix.addLanguage();
  // The folder must exist, or realpath would fail on "bin/sub/.." and the fallback line would
  // appear.
  mkdir((prefix.root + "/bin/sub").c_str(), 0755);
  // The executable's directory reached through "..": the reference is still
  // named by its plain path.
  EXPECT_EQ(helpFooter("zorvante", prefix.root + "/bin/sub/../zorvante"),
            std::string(kSourceManual) + "The diagram language: " + language + "\n");
}

TEST(HelpFooter, EachLineNamesTheInstalledFileOnlyIfItIsThere) {
  Prefix prefix;
  EXPECT_EQ(helpFooter("zorvante-dot", prefix.root + "/bin/zorvante-dot"),
            std::string(kSourceManual) + kSourceLanguage);
  // Another program's page is not this one's.
  prefix.addManual("zorvante-plot");
  // The page is looked up as the program's name plus ".1", so zorvante-plot.1 does not count for
  // zorvante-dot.
  EXPECT_EQ(helpFooter("zorvante-dot", prefix.root + "/bin/zorvante-dot"),
            std::string(kSourceManual) + kSourceLanguage);
  prefix.addManual("zorvante-dot");
  EXPECT_EQ(helpFooter("zorvante-dot", prefix.root + "/bin/zorvante-dot"),
            std::string("Manual: man zorvante-dot\n") + kSourceLanguage);
}

TEST(HelpFooter, AFolderInTheFilesPlaceIsNoReference) {
  Prefix prefix;
  mkdir((prefix.root + "/share/doc").c_str(), 0755);
  mkdir((prefix.root + "/share/doc/zorvante").c_str(), 0755);
  // realpath succeeds on this folder; the regular file check is what rejects it.
  mkdir((prefix.root + "/share/doc/zorvante/language.md").c_str(), 0755);
  EXPECT_EQ(helpFooter("zorvante", prefix.root + "/bin/zorvante"),
            std::string(kSourceManual) + kSourceLanguage);
}

TEST(HelpFooter, NoExecutableKnownGivesTheSourceTree) {
  // Without a slash there is no directory to search from, so both lookups come back empty.
  EXPECT_EQ(helpFooter("zorvante", ""), std::string(kSourceManual) + kSourceLanguage);
}

TEST(RunningExecutable, IsThisTestProgramByItsAbsolutePath) {
  const std::string executable = runningExecutable();
  ASSERT_FALSE(executable.empty());
  EXPECT_EQ(executable[0], '/');
  // Ties the test to the name of its own executable: renaming that program means changing this
  // string.
  EXPECT_EQ(executable.substr(executable.rfind('/') + 1), "support_tests");
  struct stat status;
  EXPECT_EQ(stat(executable.c_str(), &status), 0);
}

}  // namespace
