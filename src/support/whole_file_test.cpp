#include "support/whole_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/interrupts.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"

// Names the kind of temporary in test output.
void PrintTo(Temporary temporary, std::ostream* out) {
  *out << (temporary == Temporary::kNamed ? "named" : "unnamed") << " temporary";
}

namespace {

using zorvante_testing::IdleProcess;
using zorvante_testing::inChild;
using zorvante_testing::readBytes;
using zorvante_testing::ScratchDir;
using zorvante_testing::writeBytes;

constexpr uid_t kOrdinaryUser = 65534;

// Becomes the ordinary user, without any group of root's: false when it cannot.
bool becomeOrdinaryUser() {
  return setgroups(0, nullptr) == 0 && setgid(kOrdinaryUser) == 0 && setuid(kOrdinaryUser) == 0;
}

// Writes `first`, calls `midway`, then writes `rest`.
FileContents inTwoParts(const std::string& first, std::function<void()> midway,
                        const std::string& rest) {
  return [=](FILE* fp) {
    if (std::fwrite(first.data(), 1, first.size(), fp) != first.size()) return false;
    std::fflush(fp);
    midway();
    return std::fwrite(rest.data(), 1, rest.size(), fp) == rest.size();
  };
}

FileContents justBytes(const std::string& bytes) {
  return inTwoParts(
      bytes, [] {}, "");
}

struct stat infoOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Every test runs with both kinds of temporary: the unnamed one of file
// systems that have it, and the named one of the others.
class WholeFile : public testing::TestWithParam<Temporary> {
 protected:
  int write(const std::string& name, const FileContents& contents) {
    return writeWholeFile(dir.file(name), contents, GetParam());
  }
  ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(BothTemporaries, WholeFile,
                         testing::Values(Temporary::kUnnamedWherePossible, Temporary::kNamed),
                         [](const testing::TestParamInfo<Temporary>& info) {
                           return info.param == Temporary::kNamed ? "Named" : "Unnamed";
                         });

TEST_P(WholeFile, ReplacesAnExistingFileWhole) {
  writeBytes(dir.file("m.mat"), "an older and longer file");
  EXPECT_EQ(write("m.mat", justBytes("new")), 0);
  EXPECT_EQ(readBytes(dir.file("m.mat")), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"});
}

TEST_P(WholeFile, NewFileGetsTheModeOfAPlainCreate) {
  const mode_t saved = umask(027);
  const int error = write("m.mat", justBytes("new"));
  umask(saved);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(infoOf(dir.file("m.mat")).st_mode & 07777, 0640u);
}

TEST_P(WholeFile, ReplacementKeepsPermissionBitsButSetuidAndSetgid) {
  for (mode_t mode : {0604, 0755, 04755, 02755, 06711}) {
    writeBytes(dir.file("m.mat"), "old");
    ASSERT_EQ(chmod(dir.file("m.mat").c_str(), mode), 0);
    EXPECT_EQ(write("m.mat", justBytes("new")), 0);
    EXPECT_EQ(infoOf(dir.file("m.mat")).st_mode & 07777, mode & 0777) << std::oct << mode;
  }
}

TEST_P(WholeFile, RootKeepsTheOwnerAndGroup) {
  writeBytes(dir.file("m.mat"), "old");
  if (chown(dir.file("m.mat").c_str(), kOrdinaryUser, kOrdinaryUser) != 0) {
    GTEST_SKIP() << "giving a file to another user needs root";
  }
  EXPECT_EQ(write("m.mat", justBytes("new")), 0);
  EXPECT_EQ(infoOf(dir.file("m.mat")).st_uid, kOrdinaryUser);
  EXPECT_EQ(infoOf(dir.file("m.mat")).st_gid, kOrdinaryUser);
}

TEST_P(WholeFile, LinksAreWrittenThroughAndStay) {
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  writeBytes(dir.file("sub/real.mat"), "old");
  ASSERT_EQ(symlink("sub/hop.mat", dir.file("first.mat").c_str()), 0);
  ASSERT_EQ(symlink("real.mat", dir.file("sub/hop.mat").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.mat", dir.file("dangling.mat").c_str()), 0);

  EXPECT_EQ(write("first.mat", justBytes("through a chain")), 0);
  EXPECT_EQ(readBytes(dir.file("sub/real.mat")), "through a chain");
  EXPECT_EQ(write("dangling.mat", justBytes("created")), 0);
  EXPECT_EQ(readBytes(dir.file("nowhere.mat")), "created");
  for (const char* link : {"first.mat", "sub/hop.mat", "dangling.mat"})
    EXPECT_TRUE(S_ISLNK(infoOf(dir.file(link)).st_mode)) << link;
}

TEST_P(WholeFile, AHardLinkKeepsTheOldContents) {
  writeBytes(dir.file("m.mat"), "old");
  ASSERT_EQ(link(dir.file("m.mat").c_str(), dir.file("other.mat").c_str()), 0);
  EXPECT_EQ(write("m.mat", justBytes("new")), 0);
  EXPECT_EQ(readBytes(dir.file("m.mat")), "new");
  EXPECT_EQ(readBytes(dir.file("other.mat")), "old");
}

TEST_P(WholeFile, FailuresGiveTheReasonAndLeaveEverythingAsItWas) {
  writeBytes(dir.file("plain"), "not a folder");
  ASSERT_EQ(mkdir(dir.file("folder.mat").c_str(), 0755), 0);
  ASSERT_EQ(symlink("loop2", dir.file("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", dir.file("loop2").c_str()), 0);
  ASSERT_EQ(symlink("nodir/m.mat", dir.file("into-nothing.mat").c_str()), 0);
  const std::vector<std::string> before = dir.entries();
  const struct {
    std::string name;
    int error;
  } failures[] = {
      {"nodir/m.mat", ENOENT}, {"plain/m.mat", ENOTDIR},     {"folder.mat", EISDIR},
      {"loop1", ELOOP},        {"into-nothing.mat", ENOENT},
  };
  for (const auto& failure : failures) {
    EXPECT_EQ(write(failure.name, justBytes("new")), failure.error) << failure.name;
  }
  EXPECT_EQ(writeWholeFile("", justBytes("new"), GetParam()), ENOENT);
  EXPECT_EQ(dir.entries(), before);
  EXPECT_EQ(readBytes(dir.file("plain")), "not a folder");
}

TEST_P(WholeFile, AFailedWriteGivesItsErrno) {
  writeBytes(dir.file("m.mat"), "old");
  const FileContents failing = [](FILE*) {
    errno = ENOSPC;
    return false;
  };
  EXPECT_EQ(write("m.mat", failing), ENOSPC);
  EXPECT_EQ(readBytes(dir.file("m.mat")), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"});
}

// A file size limit with SIGXFSZ at its default action, as `ulimit -f` in a
// shell gives it: the write fails instead of ending the process, and the
// signal's action is the default again afterwards.
TEST_P(WholeFile, ASizeLimitMakesTheWriteFail) {
  writeBytes(dir.file("m.mat"), "old");
  const int status = inChild([&] {
    signal(SIGXFSZ, SIG_DFL);
    const struct rlimit small = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &small);
    const int error = write("m.mat", justBytes(std::string(5000, 'x')));
    struct sigaction after;
    sigaction(SIGXFSZ, nullptr, &after);
    return after.sa_handler == SIG_DFL ? error : 100;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
  EXPECT_EQ(readBytes(dir.file("m.mat")), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"});
}

// A signal in the middle of the write removes the temporary, then ends the
// process as the signal would have.
TEST_P(WholeFile, ASignalDuringTheWriteLeavesNoTemporary) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    writeBytes(dir.file("m.mat"), "old");
    const int status = inChild([&] {
      signal(sig, SIG_DFL);
      return write("m.mat", inTwoParts(
                                std::string(100000, 'x'), [sig] { raise(sig); }, "rest"));
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << ": " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(readBytes(dir.file("m.mat")), "old") << sig;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"}) << sig;
  }
}

// Written while the caller has a process in the interrupt registry, as
// zorvante-plot would while gnuplot runs: a signal during the write undoes
// both the temporary and the caller's entry, and once the write is done the
// caller's guard still stands.
TEST_P(WholeFile, WrittenWithinTheCallersGuardBothAreUndone) {
  for (bool during : {true, false}) {
    writeBytes(dir.file("m.mat"), "old");
    IdleProcess idle;
    const int status = inChild([&] {
      signal(SIGTERM, SIG_DFL);
      const InterruptCleanup cleanup;
      const StopOnInterrupt stop(idle.pid());
      const int error = write("m.mat", inTwoParts(
                                           std::string(100000, 'x'),
                                           [during] {
                                             if (during) raise(SIGTERM);
                                           },
                                           "rest"));
      if (error != 0) return 100 + error;
      raise(SIGTERM);
      return 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << during << ": " << status;
    EXPECT_EQ(readBytes(dir.file("m.mat")), during ? "old" : std::string(100000, 'x') + "rest");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"}) << during;
    const std::optional<int> stopped = idle.end();
    ASSERT_TRUE(stopped.has_value()) << during;
    EXPECT_TRUE(WIFSIGNALED(*stopped) && WTERMSIG(*stopped) == SIGTERM) << *stopped;
  }
}

// A signal the caller ignores, as nohup ignores SIGHUP, stays ignored.
TEST_P(WholeFile, AnIgnoredSignalStaysIgnored) {
  const int status = inChild([&] {
    signal(SIGHUP, SIG_IGN);
    const int error = write("m.mat", inTwoParts(
                                         "first ", [] { raise(SIGHUP); }, "rest"));
    struct sigaction after;
    sigaction(SIGHUP, nullptr, &after);
    return after.sa_handler == SIG_IGN ? error : 100;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readBytes(dir.file("m.mat")), "first rest");
}

TEST_P(WholeFile, SignalActionsAreTheCallersAgainAfterwards) {
  EXPECT_EQ(write("m.mat", justBytes("new")), 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    struct sigaction after;
    sigaction(sig, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << sig;
  }
}

// What an ordinary user may not replace, though the folder lets everyone
// write: a read-only file, another user's file; and nothing at all in a
// folder the user may not write.
TEST_P(WholeFile, AnOrdinaryUserReplacesOnlyWhatTheUserMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ASSERT_EQ(chmod(dir.file("").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.file("closed").c_str(), 0555), 0);
  const char* const names[] = {"read-only.mat", "others.mat", "closed/own.mat", "setuid.mat"};
  for (const char* name : names) writeBytes(dir.file(name), "old");
  const uid_t owners[] = {kOrdinaryUser, 0, kOrdinaryUser, kOrdinaryUser};
  const mode_t modes[] = {0444, 0644, 0644, 06755};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(chown(dir.file(names[k]).c_str(), owners[k], owners[k]), 0);
    ASSERT_EQ(chmod(dir.file(names[k]).c_str(), modes[k]), 0);
  }
  ASSERT_EQ(chown(dir.file("closed").c_str(), kOrdinaryUser, kOrdinaryUser), 0);

  const int status = inChild([&] {
    if (setgroups(0, nullptr) != 0 || setgid(kOrdinaryUser) != 0 || setuid(kOrdinaryUser) != 0)
      return 100;
    if (access(dir.file("").c_str(), W_OK | X_OK) != 0) return 99;
    const int expected[] = {EACCES, EACCES, EACCES, 0};
    for (int k = 0; k < 4; ++k) {
      if (write(names[k], justBytes("new")) != expected[k]) return 101 + k;
    }
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "the scratch folder is out of the user's reach";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the name that went wrong: 101 + its index";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(readBytes(dir.file(names[k])), "old") << names[k];
  EXPECT_EQ(readBytes(dir.file("setuid.mat")), "new");
  EXPECT_EQ(infoOf(dir.file("setuid.mat")).st_mode & 07777, 0755u);
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"closed", "others.mat", "read-only.mat", "setuid.mat"}));
}

// In a sticky folder, as /tmp is, an ordinary user may make names but not
// replace another user's file, even one the user may write: the rename fails
// after the temporary was made and, for the unnamed one, linked by the child
// process. Its errno comes through, and no temporary stays.
TEST_P(WholeFile, ARefusedRenameGivesItsErrnoAndLeavesNoTemporary) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ASSERT_EQ(chmod(dir.file("").c_str(), 01777), 0);
  writeBytes(dir.file("m.mat"), "old");
  ASSERT_EQ(chmod(dir.file("m.mat").c_str(), 0666), 0);
  const int status = inChild([&] {
    if (setgroups(0, nullptr) != 0 || setgid(kOrdinaryUser) != 0 || setuid(kOrdinaryUser) != 0)
      return 100;
    if (access(dir.file("").c_str(), W_OK | X_OK) != 0) return 99;
    return write("m.mat", justBytes("new"));
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "the scratch folder is out of the user's reach";
  EXPECT_EQ(WEXITSTATUS(status), EPERM);
  EXPECT_EQ(readBytes(dir.file("m.mat")), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"});
}

// In a sticky folder everyone may write, as /tmp is, a link that another user
// made leads nowhere, for root too: neither to a file of root's, which stays
// as it was, nor to a name where a new file would be made.
TEST_P(WholeFile, AnotherUsersLinkInAStickySharedFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users need root";
  ASSERT_EQ(mkdir(dir.file("shared").c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
  writeBytes(dir.file("root-only.mat"), "old");
  ASSERT_EQ(chmod(dir.file("root-only.mat").c_str(), 0600), 0);
  const char* const links[][2] = {{"shared/out.mat", "../root-only.mat"},
                                  {"shared/dangling.mat", "../created.mat"},
                                  {"shared/folder", ".."}};
  for (const auto& link : links) {
    ASSERT_EQ(symlink(link[1], dir.file(link[0]).c_str()), 0);
    ASSERT_EQ(lchown(dir.file(link[0]).c_str(), kOrdinaryUser, kOrdinaryUser), 0);
  }
  const std::vector<std::string> before = dir.entries();
  for (const char* name : {"shared/out.mat", "shared/dangling.mat", "shared/folder/x.mat"}) {
    EXPECT_EQ(write(name, justBytes("new")), EACCES) << name;
  }
  EXPECT_EQ(readBytes(dir.file("root-only.mat")), "old");
  EXPECT_EQ(dir.entries(), before);
  std::vector<std::string> shared;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("shared")))
    shared.push_back(entry.path().filename().string());
  std::sort(shared.begin(), shared.end());
  EXPECT_EQ(shared, (std::vector<std::string>{"dangling.mat", "folder", "out.mat"}));
}

// Descriptors named as /dev/fd/N and /proc/self/fd/N: a pipe gets the bytes,
// a deleted file is written in place from its start, and a file that has a
// name is replaced whole under it.
TEST_P(WholeFile, DescriptorsAreWrittenAsTheKernelResolvesThem) {
  if (access("/proc/self/fd", F_OK) != 0) GTEST_SKIP() << "no /proc here";
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(
        writeWholeFile(prefix + std::to_string(ends[1]), justBytes("through a pipe"), GetParam()),
        0)
        << prefix;
    close(ends[1]);
    char got[64] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 14) << prefix;
    EXPECT_STREQ(got, "through a pipe") << prefix;
    close(ends[0]);

    writeBytes(dir.file("victim.mat"), "an older and longer file");
    const int deleted = open(dir.file("victim.mat").c_str(), O_RDWR);
    ASSERT_EQ(unlink(dir.file("victim.mat").c_str()), 0);
    EXPECT_EQ(writeWholeFile(prefix + std::to_string(deleted), justBytes("new"), GetParam()), 0);
    EXPECT_EQ(pread(deleted, got, sizeof got, 0), 3) << prefix;
    EXPECT_EQ(std::string(got, 3), "new") << prefix;
    close(deleted);
    EXPECT_TRUE(dir.entries().empty()) << prefix << ": " << dir.entries().front();

    writeBytes(dir.file("named.mat"), "old");
    const int named = open(dir.file("named.mat").c_str(), O_WRONLY);
    const ino_t old = infoOf(dir.file("named.mat")).st_ino;
    EXPECT_EQ(writeWholeFile(prefix + std::to_string(named), justBytes("new"), GetParam()), 0);
    close(named);
    EXPECT_EQ(readBytes(dir.file("named.mat")), "new") << prefix;
    EXPECT_NE(infoOf(dir.file("named.mat")).st_ino, old) << prefix << ": written in place";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"named.mat"}) << prefix;
    unlink(dir.file("named.mat").c_str());
  }
}

// The process goes into a mount namespace of its own without /proc, as in a
// container that has none: 0, or why it cannot.
std::string withoutProc() {
  if (unshare(CLONE_NEWNS) != 0) return "no mount namespace: " + std::string(strerror(errno));
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      umount2("/proc", MNT_DETACH) != 0)
    return "/proc cannot be unmounted: " + std::string(strerror(errno));
  return access("/proc/self", F_OK) == 0 ? "/proc is still there" : "";
}

// Without /proc the kind of temporary is chosen before the write, so that the
// contents are written once: the unnamed file where it can be linked still
// (root; a new file), a named one where it cannot (an ordinary user's
// replacement, which the child could not link).
TEST(WholeFileWithoutProc, TheContentsAreWrittenOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  const struct {
    bool ordinary;
    bool existing;
  } runs[] = {{false, true}, {false, false}, {true, true}, {true, false}};
  for (const auto& run : runs) {
    ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    if (run.existing) {
      writeBytes(dir.file("m.mat"), "old");
      ASSERT_EQ(chown(dir.file("m.mat").c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    const std::string what = std::string(run.ordinary ? "ordinary user, " : "root, ") +
                             (run.existing ? "existing file" : "new file");
    // The child reports: 100 and up when it cannot run, else the times the
    // contents were written, or 50 + errno.
    const int status = inChild([&] {
      if (!withoutProc().empty()) return 100;
      if (run.ordinary && !becomeOrdinaryUser()) return 101;
      int written = 0;
      const int error = writeWholeFile(dir.file("m.mat"), [&written](FILE* fp) {
        ++written;
        return std::fputs("new", fp) >= 0;
      });
      return error != 0 ? 50 + error : written;
    });
    ASSERT_TRUE(WIFEXITED(status)) << what << ": " << status;
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mount namespace without /proc here";
    EXPECT_EQ(WEXITSTATUS(status), 1) << what << ": 1 write expected (50 and up: errno)";
    EXPECT_EQ(readBytes(dir.file("m.mat")), "new") << what;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.mat"}) << what;
  }
}

}  // namespace
