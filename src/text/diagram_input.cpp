#include "text/diagram_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Opens an existing regular file read-only; -1 with errno set when it cannot
// be opened, -2 for a directory or another special file.
int openExisting(const std::string& name) {
  // Non-blocking, so that opening a named pipe cannot hang the run.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -2;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Creates `name` empty unless it exists, then opens it.
int createAndOpen(const std::string& name) {
  const int created = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // Another run may have made it a moment ago; then that file is read.
  const bool exists = created >= 0 || errno == EEXIST;
  if (created >= 0) ::close(created);
  return exists ? openExisting(name) : -1;
}

// Reads `fd` to its end, or to one byte more than the limit; errno tells why
// a read failed.
DiagramRead readAll(int fd, std::string& bytes) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    // A hint only: a file under /proc says 0 and has content.
    bytes.reserve(std::min<size_t>(static_cast<size_t>(info.st_size), kMaxDiagramBytes) + 1);
  }
  constexpr size_t kChunk = 64 * 1024;
  while (bytes.size() <= kMaxDiagramBytes) {
    const size_t had = bytes.size();
    // What was reserved first, then a chunk at a time: a small file costs no
    // more memory than its size.
    const size_t room = bytes.capacity() > had ? bytes.capacity() - had : kChunk;
    bytes.resize(had + std::min(room, kMaxDiagramBytes + 1 - had));
    const ssize_t got = ::read(fd, &bytes[had], bytes.size() - had);
    if (got < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (got < 0) return DiagramRead::kCannotRead;
    bytes.resize(had + static_cast<size_t>(got));
    if (got == 0) return DiagramRead::kRead;
  }
  return DiagramRead::kTooLarge;
}

std::optional<FileIdentity> regularFileIdentity(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace

DiagramInput readDiagram(const std::string& name, bool createMissing) {
  DiagramInput input;
  const bool standardInput = name == kStandardInput;
  int fd = standardInput ? STDIN_FILENO : openExisting(name);
  if (fd == -1 && errno == ENOENT) {
    if (!createMissing) {
      input.status = DiagramRead::kMissing;
      input.error = ENOENT;
      return input;
    }
    fd = createAndOpen(name);
  }
  if (fd < 0) {
    input.error = fd == -1 ? errno : 0;
    return input;
  }
  input.identity = regularFileIdentity(fd);
  input.status = readAll(fd, input.bytes);
  input.error = input.status == DiagramRead::kCannotRead ? errno : 0;
  if (!standardInput) ::close(fd);
  if (input.status != DiagramRead::kRead) {
    input.bytes.clear();
    return input;
  }
  // A byte-order mark, as some editors write at the start of UTF-8 text, is
  // no part of the first line.
  if (input.bytes.compare(0, 3, kByteOrderMark) == 0) input.bytes.erase(0, 3);
  return input;
}
