// The file a name stands for when it is to be written, found the way the
// kernel walks a name with fs.protected_symlinks = 1, whatever the system's
// own setting: the writer must not be led by another user's link to a file
// that the user running it would never have named.
//
// - Every part of the name is walked from a folder held open, so that the
//   folder found is the one written in, however the names change meanwhile.
// - A symbolic link (in the middle of the name or at its end) is followed
//   only where it cannot have been planted by another user: outside a folder
//   that is sticky and world-writable, or when the link belongs to the user
//   (the effective uid) or to the folder's owner. Otherwise EACCES.
// - A link in /proc (/proc/self/fd/N, where /dev/stdout and /dev/fd/N lead)
//   is resolved by the kernel: its text is no name of the file it stands for.
//   A regular file found so is written under the name it has, when it still
//   has one; anything else (a pipe, a device, a socket, a deleted file) is
//   written in place.
// - At most 40 links in all, as the kernel follows: ELOOP beyond.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Owns a file descriptor: closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

enum class TargetKind {
  kMissing,  // nothing of that name yet: to be created
  kRegular,  // a regular file with a name: to be replaced whole
  kInPlace,  // a pipe, device, socket or a file without a name: written as it stands
};

struct WriteTarget {
  TargetKind kind = TargetKind::kMissing;
  UniqueFd folder;  // the folder `name` is in (O_PATH)
  // The same folder as text: "" for the working directory, else ending in
  // '/'; only for what must name a file by text, as the signal handler does.
  std::string folderPath;
  std::string name;         // the last part, in `folder`
  struct stat info = {};    // the file's, unless kMissing
  bool kernelLink = false;  // `name` is a /proc link, to be opened through
};

// Finds what `name` stands for: 0, or the errno that forbids writing it
// (EISDIR for a folder, EACCES for a link another user may have planted).
int findWriteTarget(const std::string& name, WriteTarget& target);

// Opens a kInPlace target for writing, without waiting for a reader of a
// pipe: the descriptor, or -1 with errno set.
int openInPlace(const WriteTarget& target);
