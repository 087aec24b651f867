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
#include <cstdio>
#include <optional>

#include "support/interrupts.h"
#include "support/write_target.h"

namespace {

constexpr char kTemporaryPrefix[] = ".zorvante-";
// Random temporary names tried before giving up on a free one.
constexpr int kNameAttempts = 100;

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

// A device, a pipe or a file without a name cannot be replaced by a regular
// file; it is written as it stands. A pipe that nobody reads fails at once
// rather than hanging the run.
int writeInPlace(const WriteTarget& target, const FileContents& contents) {
  const int fd = openInPlace(target);
  if (fd < 0) return errno;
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

// How the complete unnamed file gets its name.
enum class LinkMethod {
  kNone,       // not at all: a named temporary must do
  kProc,       // a link of /proc/self/fd/N, which any user may make
  kEmptyPath,  // a link of the descriptor itself (AT_EMPTY_PATH)
};

// The unnamed file and all that the calls naming it need, made ready before
// a child that shares this process's memory runs them.
struct UnnamedFile {
  int fd;
  int folder;
  LinkMethod method;
  char proc[32];  // /proc/self/fd/N
};

// Gives the unnamed file the name `name` in its folder: 0 or the errno.
// Only system calls (see below).
int linkUnnamed(const UnnamedFile& file, const char* name) {
  const int linked = file.method == LinkMethod::kProc
                         ? linkat(AT_FDCWD, file.proc, file.folder, name, AT_SYMLINK_FOLLOW)
                         : linkat(file.fd, "", file.folder, name, AT_EMPTY_PATH);
  return linked == 0 ? 0 : errno;
}

// Whether the kernel takes the file as the source of a link, asked without
// making one: the source is looked up first (ENOENT without /proc, or where
// AT_EMPTY_PATH is not allowed), the new name after it, and "." always
// exists (EEXIST).
bool linkable(const UnnamedFile& file) { return linkUnnamed(file, ".") == EEXIST; }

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
NamingOutcome linkAndRename(const UnnamedFile& file, const char* temporary, const char* target) {
  const int linked = linkUnnamed(file, temporary);
  if (linked != 0) return {linked == EEXIST ? Naming::kNameTaken : Naming::kCannotLink, 0};
  if (renameat(file.folder, temporary, file.folder, target) == 0) return done();
  const int error = errno;
  unlinkat(file.folder, temporary, 0);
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

// What the vfork child is to do, and where it leaves its outcome for the
// parent. Without a target it makes no name: it only tells whether it may
// link the file (kDone) or not (kCannotLink).
struct ChildJob {
  const UnnamedFile* file;
  const char* temporary;
  const char* target;
  sigset_t allSignals;
  Naming naming = Naming::kFailed;
  int error = EIO;
};

// The compiler takes the child's branch for one that never comes back to the
// parent, and would keep the job in registers or fold the parent's reads of
// it into the values it started with (GCC 12 did so here even with volatile
// members). Handing the address to code it cannot see, which may read and
// write any memory, makes the job shared: stored before vfork, read again
// after the child has ended. glibc's posix_spawn gets the same by passing
// the address to clone.
void sharedWithChild(ChildJob* job) { asm volatile("" : : "r"(job) : "memory"); }

// The child's part, then its end. It leaves this process's group before it
// makes any name, so that a kill of the group (timeout, a shell's kill %1)
// cannot part the two calls: sent before the child has left, it ends the
// child before any name is made; sent after, it misses the child. Every
// other signal is held back, so that only SIGKILL sent to this child itself,
// or to every process (of its cgroup, kill -9 -1), ends it between the two.
[[noreturn]] void runChildJob(ChildJob* job) {
  sigprocmask(SIG_SETMASK, &job->allSignals, nullptr);
  setpgid(0, 0);
  const NamingOutcome outcome =
      job->target == nullptr
          ? NamingOutcome{linkable(*job->file) ? Naming::kDone : Naming::kCannotLink, 0}
          : linkAndRename(*job->file, job->temporary, job->target);
  job->naming = outcome.naming;
  job->error = outcome.error;
  _exit(0);
}

// Runs the job in a child process; false when none could be made. vfork,
// since a copy of this process would cost more than the calls. The child
// shares this process's memory, so it reports through the job, read once the
// child has ended; glibc's posix_spawn reports the errors of its CLONE_VM
// child the same way. The exit status only tells a child that ended normally
// from one that was killed. The interrupting signals are held back
// meanwhile, so that their handler never runs in the child.
bool ranInChild(ChildJob& job) {
  sigfillset(&job.allSignals);
  sharedWithChild(&job);
  const InterruptsHeld held;
  const OnThisCpu pinned;
  const pid_t child = vfork();
  if (child == 0) runChildJob(&job);
  if (child < 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  sharedWithChild(&job);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    job.naming = Naming::kFailed;
    job.error = EIO;
  }
  return true;
}

// Between the link and the rename the complete file has its temporary name,
// and SIGKILL there would leave it behind. A child process makes both calls,
// so that killing this process, or its group, cannot part them.
NamingOutcome linkAndRenameInChild(const UnnamedFile& file, const char* temporary,
                                   const char* target) {
  ChildJob job = {&file, temporary, target, {}};
  if (!ranInChild(job)) return linkAndRename(file, temporary, target);
  return {job.naming, job.error};
}

// Chosen before the file is written, so that it is written once. /proc works
// alike in a child, AT_EMPTY_PATH may not: without CAP_DAC_READ_SEARCH the
// kernel allows it only under the credentials that opened the file, and a
// child has a copy of its own. So where the child is to name the file (a
// replacement), the child is asked.
LinkMethod linkMethod(UnnamedFile& file, bool byChild) {
  file.method = LinkMethod::kProc;
  if (linkable(file)) return LinkMethod::kProc;
  file.method = LinkMethod::kEmptyPath;
  ChildJob ask = {&file, nullptr, nullptr, {}};
  if (byChild ? ranInChild(ask) && ask.naming == Naming::kDone : linkable(file))
    return LinkMethod::kEmptyPath;
  return LinkMethod::kNone;
}

// Renames the complete unnamed file over the target by a free temporary
// name. The interrupting signals are held back meanwhile: the temporary name
// is the child's alone, never in the registry, so they end the process only
// once the child is done with it.
NamingOutcome replaceByUnnamed(const UnnamedFile& file, const WriteTarget& target) {
  const InterruptsHeld held;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string temporary = kTemporaryPrefix + randomLetters(6);
    const NamingOutcome outcome =
        linkAndRenameInChild(file, temporary.c_str(), target.name.c_str());
    if (outcome.naming != Naming::kNameTaken) return outcome;
  }
  // So many names taken: a named temporary, whose name may yet be free.
  return {Naming::kCannotLink, 0};
}

// Names the complete unnamed file as the target: a new target directly, an
// existing one by a temporary name renamed over it. The file is written a
// second time, into a named temporary, only where the kernel took it as the
// source of a link and then would not link it, or where another run made the
// target meanwhile and only this process may link the file.
NamingOutcome nameAndRename(const UnnamedFile& file, const WriteTarget& target) {
  if (target.kind == TargetKind::kMissing) {
    const int error = linkUnnamed(file, target.name.c_str());
    if (error == 0) return done();
    if (error != EEXIST) return {Naming::kCannotLink, 0};
    // Another run made the file meanwhile: replace it like an existing one.
  }
  return replaceByUnnamed(file, target);
}

// The temporary as an unnamed file (O_TMPFILE); kCannotLink, before anything
// is written, when the file system makes none or the kernel would not link
// it, and the caller then uses a named temporary.
NamingOutcome replaceUnnamed(const WriteTarget& target, const FileContents& contents) {
#ifdef O_TMPFILE
  UniqueFd fd(openat(target.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd.get() < 0) return {Naming::kCannotLink, 0};
  // A second descriptor names the file once the stream is closed.
  const UniqueFd keep(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (keep.get() < 0) return failed(errno);
  UnnamedFile file = {keep.get(), target.folder.get(), LinkMethod::kNone, {}};
  std::snprintf(file.proc, sizeof file.proc, "/proc/self/fd/%d", keep.get());
  const bool replacing = target.kind == TargetKind::kRegular;
  if (linkMethod(file, replacing) == LinkMethod::kNone) return {Naming::kCannotLink, 0};
  if (replacing) {
    if (int error = takeOver(fd.get(), target.info)) return failed(error);
  }
  if (int error = writeAndClose(fd.release(), contents)) return failed(error);
  return nameAndRename(file, target);
#else
  (void)target;
  (void)contents;
  return {Naming::kCannotLink, 0};
#endif
}

// A named temporary beside the target, in the interrupt registry while it
// has its name. The registry names it by text.
struct NamedTemporary {
  std::string name;  // in the target's folder
  std::string path;  // the same, as text
  std::optional<RemoveOnInterrupt> removal;
};

// Creates the named temporary: its descriptor, or -1 with errno set.
int createNamed(const WriteTarget& target, NamedTemporary& temporary) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary.name = kTemporaryPrefix + randomLetters(6);
    temporary.path = target.folderPath + temporary.name;
    // No signal between the two: the file never exists unregistered.
    const InterruptsHeld held;
    const int fd = openat(target.folder.get(), temporary.name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temporary.removal.emplace(temporary.path.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The temporary as a named file beside the target, removed on any failure
// and, while it has its name, by the interrupting signals.
int replaceNamed(const WriteTarget& target, const FileContents& contents) {
  NamedTemporary temporary;
  const int fd = createNamed(target, temporary);
  if (fd < 0) return errno;
  int error = target.kind == TargetKind::kRegular ? takeOver(fd, target.info)
                                                  : (fchmod(fd, creationMode()) == 0 ? 0 : errno);
  if (error == 0) {
    error = writeAndClose(fd, contents);
  } else {
    close(fd);
  }
  const int folder = target.folder.get();
  const InterruptsHeld held;
  if (error == 0 && renameat(folder, temporary.name.c_str(), folder, target.name.c_str()) != 0)
    error = errno;
  if (error != 0) unlinkat(folder, temporary.name.c_str(), 0);
  temporary.removal.reset();
  return error;
}

}  // namespace

int writeWholeFile(const std::string& name, const FileContents& contents, Temporary temporary) {
  WriteTarget target;
  if (int error = findWriteTarget(name, target)) return error;
  const FileSizeSignalIgnored fileSize;
  const InterruptCleanup cleanup;
  if (target.kind == TargetKind::kInPlace) return writeInPlace(target, contents);
  if (target.kind == TargetKind::kRegular &&
      faccessat(target.folder.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0)
    return errno;
  if (temporary == Temporary::kUnnamedWherePossible) {
    const NamingOutcome outcome = replaceUnnamed(target, contents);
    if (outcome.naming == Naming::kDone) return 0;
    if (outcome.naming == Naming::kFailed) return outcome.error;
  }
  return replaceNamed(target, contents);
}
