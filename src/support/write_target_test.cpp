#include "support/write_target.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"

namespace {

using zorvante_testing::inChild;
using zorvante_testing::ScratchDir;
using zorvante_testing::writeBytes;

constexpr uid_t kRoot = 0;
constexpr uid_t kOrdinaryUser = 65534;
constexpr uid_t kThirdUser = 65533;

struct stat infoOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// The target found for `name`, or the errno.
struct Found {
  int error;
  WriteTarget target;
};

Found find(const std::string& name) {
  Found found;
  found.error = findWriteTarget(name, found.target);
  return found;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder a target was found in is the one `path` names.
void expectFolder(const WriteTarget& target, const std::string& path) {
  struct stat folder = {};
  ASSERT_EQ(fstat(target.folder.get(), &folder), 0);
  EXPECT_TRUE(sameFile(folder, infoOf(path))) << path;
}

bool runningAsRoot() { return geteuid() == 0; }

// A link in a folder of the given mode and owner, made by `linkOwner`, as
// the user `runAs` follows it or not, by the rule of fs.protected_symlinks.
struct LinkRule {
  const char* what;
  mode_t folderMode;
  uid_t folderOwner;
  uid_t linkOwner;
  uid_t runAs;
  bool followed;
};

const LinkRule kLinkRules[] = {
    {"another user's link in a sticky folder everyone may write", 01777, kRoot, kOrdinaryUser,
     kRoot, false},
    {"root's own link there", 01777, kRoot, kRoot, kRoot, true},
    {"the link of the folder's owner", 01777, kOrdinaryUser, kOrdinaryUser, kRoot, true},
    {"another user's link in a folder that is not sticky", 0777, kRoot, kOrdinaryUser, kRoot, true},
    {"another user's link in a sticky folder only its group may write", 01775, kRoot, kOrdinaryUser,
     kRoot, true},
    {"an ordinary user following a link of the folder's owner", 01777, kRoot, kRoot, kOrdinaryUser,
     true},
    {"an ordinary user following the user's own link", 01777, kRoot, kOrdinaryUser, kOrdinaryUser,
     true},
    {"an ordinary user and a third user's link", 01777, kRoot, kThirdUser, kOrdinaryUser, false},
    {"an ordinary user and root's link in the user's own sticky folder", 01777, kOrdinaryUser,
     kRoot, kOrdinaryUser, false},
};

// What finding `name` gives as the user `runAs`: the errno, or 0 when the
// target found is the file `expected`, or -1 when it is another.
int findAs(uid_t runAs, const std::string& name, const std::string& expected) {
  const int status = inChild([&] {
    if (runAs != kRoot && (setgroups(0, nullptr) != 0 || setgid(runAs) != 0 || setuid(runAs) != 0))
      return 100;
    Found found = find(name);
    if (found.error != 0) return found.error;
    struct stat folder = {};
    fstat(found.target.folder.get(), &folder);
    const std::string parent = expected.substr(0, expected.rfind('/'));
    struct stat want = {};
    stat(parent.c_str(), &want);
    return sameFile(folder, want) && found.target.name == expected.substr(parent.size() + 1) ? 0
                                                                                             : 101;
  });
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// Each rule for a link at the end of the name, a link to a link, and a link
// to a folder in the middle of it; both to a file that exists and to none.
TEST(WriteTarget, FollowsALinkOnlyByTheRuleOfProtectedSymlinks) {
  if (!runningAsRoot()) GTEST_SKIP() << "links of other users need root";
  for (const LinkRule& rule : kLinkRules) {
    ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("shared").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0755), 0);
    writeBytes(dir.file("elsewhere/real.mat"), "old");
    // The link, its content, a name that passes through it, the file reached.
    const struct {
      std::string link, content, name, reached;
    } links[] = {
        {"shared/out.mat", "../elsewhere/real.mat", "shared/out.mat", "elsewhere/real.mat"},
        {"shared/new.mat", "../elsewhere/new.mat", "shared/new.mat", "elsewhere/new.mat"},
        {"shared/hop.mat", dir.file("elsewhere/real.mat"), "first.mat", "elsewhere/real.mat"},
        {"shared/sub", "../elsewhere", "shared/sub/real.mat", "elsewhere/real.mat"},
    };
    // A chain whose first link is nobody's concern leads through a shared one.
    ASSERT_EQ(symlink("shared/hop.mat", dir.file("first.mat").c_str()), 0);
    for (const auto& link : links) {
      ASSERT_EQ(symlink(link.content.c_str(), dir.file(link.link).c_str()), 0);
      ASSERT_EQ(lchown(dir.file(link.link).c_str(), rule.linkOwner, rule.linkOwner), 0);
    }
    ASSERT_EQ(chown(dir.file("shared").c_str(), rule.folderOwner, rule.folderOwner), 0);
    ASSERT_EQ(chmod(dir.file("shared").c_str(), rule.folderMode), 0);
    for (const auto& link : links) {
      EXPECT_EQ(findAs(rule.runAs, dir.file(link.name), dir.file(link.reached)),
                rule.followed ? 0 : EACCES)
          << rule.what << ": " << link.name;
    }
  }
}

TEST(WriteTarget, NamesAndTheirEnds) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  writeBytes(dir.file("sub/m.mat"), "old");
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("sub/../sub/m.mat", dir.file("dotted").c_str()), 0);
  ASSERT_EQ(symlink("sub/", dir.file("to-folder").c_str()), 0);
  const struct {
    std::string name;
    int error;
    TargetKind kind;
    std::string folder;
    std::string last;
  } names[] = {
      {dir.file("sub/m.mat"), 0, TargetKind::kRegular, dir.file("sub"), "m.mat"},
      {dir.file("sub//./m.mat"), 0, TargetKind::kRegular, dir.file("sub"), "m.mat"},
      {dir.file("sub/../sub/new.mat"), 0, TargetKind::kMissing, dir.file("sub"), "new.mat"},
      {dir.file("dotted"), 0, TargetKind::kRegular, dir.file("sub"), "m.mat"},
      {dir.file("to-folder/m.mat"), 0, TargetKind::kRegular, dir.file("sub"), "m.mat"},
      {dir.file("pipe"), 0, TargetKind::kInPlace, dir.path(), "pipe"},
      {dir.file("sub"), EISDIR, {}, "", ""},
      {dir.file("sub/"), EISDIR, {}, "", ""},
      {dir.file("sub/."), EISDIR, {}, "", ""},
      {dir.file("sub/.."), EISDIR, {}, "", ""},
      {dir.file("to-folder"), EISDIR, {}, "", ""},
      {"/", EISDIR, {}, "", ""},
      {dir.file("sub/m.mat/"), ENOTDIR, {}, "", ""},
      {dir.file("sub/m.mat/x"), ENOTDIR, {}, "", ""},
      {dir.file("nodir/x.mat"), ENOENT, {}, "", ""},
      {dir.file("new.mat/"), ENOENT, {}, "", ""},
      {"", ENOENT, {}, "", ""},
      {std::string(PATH_MAX, 'x'), ENAMETOOLONG, {}, "", ""},
  };
  for (const auto& name : names) {
    const Found found = find(name.name);
    EXPECT_EQ(found.error, name.error) << name.name;
    if (found.error != 0 || name.error != 0) continue;
    EXPECT_EQ(found.target.kind, name.kind) << name.name;
    EXPECT_EQ(found.target.name, name.last) << name.name;
    expectFolder(found.target, name.folder);
  }
}

// Forty links in all may be followed, in one chain or spread over the name
// (links to folders count too); one more is a loop.
TEST(WriteTarget, FortyLinksAtMost) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  // l0 ... l40: 41 links to the file.
  for (int k = 0; k <= 40; ++k) {
    const std::string next = k == 40 ? "real.mat" : "l" + std::to_string(k + 1);
    ASSERT_EQ(symlink(next.c_str(), dir.file("l" + std::to_string(k)).c_str()), 0);
  }
  // d0 ... d20: 21 links to the folder; in it c0 ... c19: 20 links to the file.
  for (int k = 0; k <= 20; ++k) {
    const std::string next = k == 20 ? "sub" : "d" + std::to_string(k + 1);
    ASSERT_EQ(symlink(next.c_str(), dir.file("d" + std::to_string(k)).c_str()), 0);
  }
  for (int k = 0; k < 20; ++k) {
    const std::string next = k == 19 ? "m.mat" : "c" + std::to_string(k + 1);
    ASSERT_EQ(symlink(next.c_str(), dir.file("sub/c" + std::to_string(k)).c_str()), 0);
  }
  EXPECT_EQ(find(dir.file("l1")).error, 0);
  EXPECT_EQ(find(dir.file("l0")).error, ELOOP);
  EXPECT_EQ(find(dir.file("d0/c1")).error, 0);
  EXPECT_EQ(find(dir.file("d0/c0")).error, ELOOP);
}

// What an open descriptor stands for, named as /dev/fd/N, /dev/stdout or
// /proc/self/fd/N: the kernel's answer, not the text of the link.
TEST(WriteTarget, DescriptorNamesAreResolvedByTheKernel) {
  if (access("/proc/self/fd", F_OK) != 0) GTEST_SKIP() << "no /proc here";
  ScratchDir dir;
  writeBytes(dir.file("named.mat"), "old");
  writeBytes(dir.file("victim.mat"), "old");
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int named = open(dir.file("named.mat").c_str(), O_WRONLY);
  const int deleted = open(dir.file("victim.mat").c_str(), O_WRONLY);
  ASSERT_EQ(unlink(dir.file("victim.mat").c_str()), 0);
  const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  const std::string fd = "/dev/fd/";
  const std::string proc = "/proc/self/fd/";

  for (const std::string& prefix : {fd, proc}) {
    const Found toPipe = find(prefix + std::to_string(pipeEnds[1]));
    EXPECT_EQ(toPipe.error, 0) << prefix;
    EXPECT_EQ(toPipe.target.kind, TargetKind::kInPlace) << prefix;
    EXPECT_TRUE(S_ISFIFO(toPipe.target.info.st_mode)) << prefix;

    const Found toDeleted = find(prefix + std::to_string(deleted));
    EXPECT_EQ(toDeleted.error, 0) << prefix;
    EXPECT_EQ(toDeleted.target.kind, TargetKind::kInPlace) << prefix;
    EXPECT_EQ(toDeleted.target.info.st_nlink, 0u) << prefix;

    const Found toNamed = find(prefix + std::to_string(named));
    EXPECT_EQ(toNamed.error, 0) << prefix;
    EXPECT_EQ(toNamed.target.kind, TargetKind::kRegular) << prefix;
    EXPECT_EQ(toNamed.target.name, "named.mat") << prefix;
    expectFolder(toNamed.target, dir.path());

    EXPECT_EQ(find(prefix + std::to_string(folder)).error, EISDIR) << prefix;
    EXPECT_EQ(find(prefix + std::to_string(folder) + "/new.mat").target.kind, TargetKind::kMissing)
        << prefix;
  }
  // Standard output as the pipe.
  const int status = inChild([&] {
    if (dup2(pipeEnds[1], 1) < 0) return 100;
    const Found out = find("/dev/stdout");
    return out.error != 0 ? out.error : out.target.kind == TargetKind::kInPlace ? 0 : 101;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int opened : {pipeEnds[0], pipeEnds[1], named, deleted, folder}) close(opened);
}

}  // namespace
