#include "text/ascii_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Opens an existing regular file read-only; a directory or other special file
// is refused like a file that cannot be opened.
int openExisting(const std::string& filename, struct stat& info) {
  // Non-blocking, so that opening a named pipe cannot hang the run.
  int fd = ::open(filename.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -2;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::unique_ptr<ASCIIFile> ASCIIFile::open(const std::string& filename, std::ostream& messages) {
  struct stat info;
  int fd = openExisting(filename, info);
  if (fd == -1 && errno == ENOENT) {
    // Created exclusively: a file that appeared meanwhile is not truncated.
    int created = ::open(filename.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created >= 0) {
      ::close(created);
      fd = openExisting(filename, info);
    }
  }
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    ::close(fd);
    return nullptr;
  }
  FileIdentity id{info.st_dev, info.st_ino};
  return std::unique_ptr<ASCIIFile>(new ASCIIFile(stream, id, std::string(), messages));
}

std::unique_ptr<ASCIIFile> ASCIIFile::fromBytes(const std::string& bytes, std::ostream& messages) {
  // fmemopen needs a buffer of at least one byte; an empty file reads as empty
  // anyway because the stream's size is given as 0.
  std::string store = bytes.empty() ? std::string(1, '\0') : bytes;
  std::unique_ptr<ASCIIFile> file(new ASCIIFile(nullptr, std::nullopt, std::move(store), messages));
  file->stream = fmemopen(file->memoryBytes.data(), bytes.size(), "rb");
  if (file->stream == nullptr) return nullptr;
  return file;
}

ASCIIFile::ASCIIFile(FILE* s, std::optional<FileIdentity> id, std::string bytes, std::ostream& out)
    : stream(s), fileIdentity(id), memoryBytes(std::move(bytes)), messages(out) {}

ASCIIFile::~ASCIIFile() {
  if (stream != nullptr) fclose(stream);
}

bool ASCIIFile::isEmpty() const {
  long here = ftell(stream);
  fseek(stream, 0, SEEK_END);
  bool empty = ftell(stream) == 0;
  fseek(stream, here, SEEK_SET);
  return empty;
}

bool ASCIIFile::rewind() { return fseek(stream, 0, SEEK_SET) == 0; }

bool ASCIIFile::reportOverflow() {
  messages << "getLine overflow" << std::endl;
  EOFfound = true;
  overflow = true;
  return false;
}

bool ASCIIFile::getLine(std::string& line) {
  mark = ftell(stream);
  overflow = false;
  std::string text;
  int c;
  while ((c = getc(stream)) != EOF) {
    if (c == '\n') {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.size() > kMaxLineLength) return reportOverflow();
      EOFfound = false;
      line.assign(text.c_str());
      return true;
    }
    text.push_back(static_cast<char>(c));
    // Even a CR LF end would leave more than the longest text.
    if (text.size() > kMaxLineLength + 1) return reportOverflow();
  }
  EOFfound = true;
  if (text.empty()) return false;
  if (text.size() > kMaxLineLength) return reportOverflow();
  line.assign(text.c_str());
  return true;
}

void ASCIIFile::resetLine() { fseek(stream, mark, SEEK_SET); }
