#include "support/whole_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>

#include "support/interrupts.h"

namespace {

// Symbolic links followed at most in one name, as many as the kernel follows.
constexpr int kMaxLinks = 40;
constexpr char kTemporaryPrefix[] = ".zorvante-";

// For its lifetime, a file size limit makes writes fail instead of ending the
// process, so that the temporary can be removed. SIGXFSZ is not one of the
// interrupting signals: it comes from the write itself, not from outside.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &old_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &old_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_;
};

// The file a name finally stands for, after its symbolic links.
struct Target {
  std::string path;
  bool exists = false;
  struct stat info = {};
};

// "dir/" for "dir/name", "" for a name in the working directory.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

int readLink(const std::string& path, std::string& content) {
  for (size_t size = 256;; size *= 2) {
    content.resize(size);
    const ssize_t length = readlink(path.c_str(), content.data(), size);
    if (length < 0) return errno;
    if (static_cast<size_t>(length) < size) {
      content.resize(static_cast<size_t>(length));
      return 0;
    }
  }
}

// Follows the chain of links that `name` may be, to the file it ends in;
// that file need not exist. A link's relative content counts from the
// link's own folder.
int findTarget(const std::string& name, Target& target) {
  if (name.empty()) return ENOENT;
  target.path = name;
  for (int links = 0;; ++links) {
    if (lstat(target.path.c_str(), &target.info) != 0) {
      // A missing folder shows when the temporary is made there.
      if (errno != ENOENT) return errno;
      target.exists = false;
      return 0;
    }
    if (!S_ISLNK(target.info.st_mode)) {
      target.exists = true;
      return 0;
    }
    if (links == kMaxLinks) return ELOOP;
    std::string content;
    if (int error = readLink(target.path, content)) return error;
    target.path = content.front() == '/' ? content : folderOf(target.path) + content;
  }
}

// The mode a plain create would give a new file: 0666 less the umask.
mode_t creationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The replacement takes the old file's owner and group where the user may
// set them (root may; others may keep a group they belong to), and its
// permission bits without setuid and setgid.
int takeOver(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, -1, old.st_gid) != 0) {
    // The replacement stays the user's own.
  }
  return fchmod(fd, old.st_mode & 07777 & ~(S_ISUID | S_ISGID)) == 0 ? 0 : errno;
}

// Writes the contents through `fd` and closes it.
int writeAndClose(int fd, const FileContents& contents) {
  FILE* fp = fdopen(fd, "wb");
  if (fp == nullptr) {
    const int error = errno;
    close(fd);
    return error;
  }
  errno = 0;
  int error = contents(fp) ? 0 : (errno != 0 ? errno : EIO);
  errno = 0;
  if (std::fclose(fp) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

// A device or a named pipe cannot be replaced by a regular file; it is
// written as it stands. A pipe that nobody reads fails at once rather than
// hanging the run.
int writeInPlace(const std::string& path, const FileContents& contents) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return writeAndClose(fd, contents);
}

std::string randomLetters(size_t count) {
  static uint64_t state = 0;
  if (state == 0) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    state = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec) ^
            (static_cast<uint64_t>(getpid()) << 40) ^ 1;
  }
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    out.push_back(letters[(state >> 33) % (sizeof letters - 1)]);
  }
  return out;
}

// Gives the unnamed file `fd`, which is `proc` in /proc/self/fd, the name
// `path`: 0 or the errno. /proc works for every user; without it only a user
// who may read any file can name it. Only system calls (see below).
int linkUnnamed(const char* proc, int fd, const char* path) {
  if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  return linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// What became of giving the complete unnamed file its name.
enum class Naming {
  kDone,        // the target has the new contents
  kNameTaken,   // the temporary name was in use; another may be free
  kCannotLink,  // the file system makes or links no unnamed file: a named temporary must do
  kFailed,      // the errno alongside says why
};

struct NamingOutcome {
  Naming naming;
  int error;  // the errno when kFailed, else 0
};

NamingOutcome done() { return {Naming::kDone, 0}; }
NamingOutcome failed(int error) { return {Naming::kFailed, error}; }

// Links the unnamed file as `temporary` and renames that over `target`. Only
// system calls, since it also runs in a child that shares this process's
// memory.
NamingOutcome linkAndRename(const char* proc, int fd, const char* temporary, const char* target) {
  const int linked = linkUnnamed(proc, fd, temporary);
  if (linked != 0) return {linked == EEXIST ? Naming::kNameTaken : Naming::kCannotLink, 0};
  if (rename(temporary, target) == 0) return done();
  const int error = errno;
  unlink(temporary);
  return failed(error);
}

// For its lifetime, this process runs on the CPU it is on now, so that a
// child it waits for starts there at once instead of queueing for another.
class OnThisCpu {
 public:
  OnThisCpu() {
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OnThisCpu() {
    if (pinned_) sched_setaffinity(0, sizeof old_, &old_);
  }
  OnThisCpu(const OnThisCpu&) = delete;
  OnThisCpu& operator=(const OnThisCpu&) = delete;

 private:
  cpu_set_t old_;
  bool pinned_ = false;
};

// Where the vfork child leaves its outcome for the parent.
struct NamingReport {
  Naming naming = Naming::kFailed;
  int error = EIO;
};

// The compiler takes the child's branch for one that never comes back to the
// parent, and would keep the report in registers or fold the parent's reads
// of it into the values it started with (GCC 12 did so here even with
// volatile members). Handing the address to code it cannot see, which may read and write
// any memory, makes the report shared: stored before vfork, read again after
// the child has ended. glibc's posix_spawn gets the same by passing the
// address to clone.
void sharedWithChild(NamingReport* report) { asm volatile("" : : "r"(report) : "memory"); }

// The child's part: both calls, the outcome reported, then the end.
[[noreturn]] void linkRenameAndReport(const char* proc, int fd, const char* temporary,
                                      const char* target, NamingReport* report) {
  const NamingOutcome outcome = linkAndRename(proc, fd, temporary, target);
  report->naming = outcome.naming;
  report->error = outcome.error;
  _exit(0);
}

// Between the link and the rename the complete file has its temporary name,
// and SIGKILL there would leave it behind. A child process makes both calls,
// so that killing this process cannot part them. vfork, since a copy of this
// process would cost more than the two calls.
//
// The vfork child shares this process's memory, so it reports its outcome
// through the struct the parent passes it by pointer, read once the child has
// ended; glibc's posix_spawn reports the errors of its CLONE_VM child the same
// way. The exit status then only tells a child that ended normally from one
// that was killed.
NamingOutcome linkAndRenameInChild(const char* proc, int fd, const char* temporary,
                                   const char* target) {
  NamingReport report;
  sharedWithChild(&report);
  const OnThisCpu pinned;
  const pid_t child = vfork();
  if (child == 0) linkRenameAndReport(proc, fd, temporary, target, &report);
  if (child < 0) return linkAndRename(proc, fd, temporary, target);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return failed(EIO);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed(EIO);
  sharedWithChild(&report);
  return {report.naming, report.error};
}

// Renames the complete unnamed file over the target by a free temporary
// name. The interrupting signals are held back meanwhile: the temporary name
// is the child's alone, never in the registry, so they end the process only
// once the child is done with it.
NamingOutcome replaceByUnnamed(int fd, const std::string& target) {
  const std::string proc = procPath(fd);
  const std::string folder = folderOf(target);
  const InterruptsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = folder + kTemporaryPrefix + randomLetters(6);
    const NamingOutcome outcome =
        linkAndRenameInChild(proc.c_str(), fd, temporary.c_str(), target.c_str());
    if (outcome.naming != Naming::kNameTaken) return outcome;
  }
  // So many names taken: a named temporary, whose name mkostemp finds.
  return {Naming::kCannotLink, 0};
}

// Names the complete unnamed file as the target: a new target directly, an
// existing one by a temporary name renamed over it.
NamingOutcome nameAndRename(int fd, const Target& target) {
  if (!target.exists) {
    const int error = linkUnnamed(procPath(fd).c_str(), fd, target.path.c_str());
    if (error == 0) return done();
    if (error != EEXIST) return {Naming::kCannotLink, 0};
    // Another run made the file meanwhile: replace it like an existing one.
  }
  return replaceByUnnamed(fd, target.path);
}

// The temporary as an unnamed file (O_TMPFILE); kCannotLink when the file
// system refuses it, and the caller then uses a named temporary.
NamingOutcome replaceUnnamed(const Target& target, const FileContents& contents) {
#ifdef O_TMPFILE
  const std::string folder = folderOf(target.path);
  const int fd =
      open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return {Naming::kCannotLink, 0};
  // A second descriptor names the file once the stream is closed.
  const int keep = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  int error = keep < 0 ? errno : target.exists ? takeOver(fd, target.info) : 0;
  if (error == 0) {
    error = writeAndClose(fd, contents);
  } else {
    close(fd);
  }
  const NamingOutcome outcome = error == 0 ? nameAndRename(keep, target) : failed(error);
  if (keep >= 0) close(keep);
  return outcome;
#else
  (void)target;
  (void)contents;
  return {Naming::kCannotLink, 0};
#endif
}

// The temporary as a named file beside the target, removed on any failure
// and, while it has its name, by the interrupting signals.
int replaceNamed(const Target& target, const FileContents& contents) {
  std::string temporary = folderOf(target.path) + kTemporaryPrefix + "XXXXXX";
  std::optional<RemoveOnInterrupt> removal;
  int fd;
  {
    const InterruptsHeld held;
    fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    removal.emplace(temporary.c_str());
  }
  int error =
      target.exists ? takeOver(fd, target.info) : (fchmod(fd, creationMode()) == 0 ? 0 : errno);
  if (error == 0) {
    error = writeAndClose(fd, contents);
  } else {
    close(fd);
  }
  const InterruptsHeld held;
  if (error == 0 && rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  removal.reset();
  return error;
}

}  // namespace

int writeWholeFile(const std::string& name, const FileContents& contents, Temporary temporary) {
  Target target;
  if (int error = findTarget(name, target)) return error;
  const FileSizeSignalIgnored fileSize;
  const InterruptCleanup cleanup;
  if (target.exists) {
    if (S_ISDIR(target.info.st_mode)) return EISDIR;
    if (!S_ISREG(target.info.st_mode)) return writeInPlace(target.path, contents);
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  }
  if (temporary == Temporary::kUnnamedWherePossible) {
    const NamingOutcome outcome = replaceUnnamed(target, contents);
    if (outcome.naming == Naming::kDone) return 0;
    if (outcome.naming == Naming::kFailed) return outcome.error;
  }
  return replaceNamed(target, contents);
}
