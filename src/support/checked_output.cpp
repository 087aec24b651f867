#include "support/checked_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

CheckedOutput::CheckedOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + kBufferBytes); }

CheckedOutput::~CheckedOutput() { drain(); }

bool CheckedOutput::writeAll(const char* bytes, std::streamsize count) {
  while (count > 0 && error_ == 0) {
    const ssize_t written = ::write(fd_, bytes, static_cast<size_t>(count));
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing to a non-empty request would repeat for ever.
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      break;
    }
    bytes += written;
    count -= written;
  }
  return error_ == 0;
}

bool CheckedOutput::drain() {
  const std::streamsize pending = pptr() - pbase();
  setp(buffer_, buffer_ + kBufferBytes);
  return writeAll(buffer_, pending);
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize CheckedOutput::xsputn(const char* text, std::streamsize count) {
  if (error_ != 0) return 0;
  if (count <= epptr() - pptr()) {
    std::memcpy(pptr(), text, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  // Larger than the room left: what is buffered goes first; text larger than
  // the whole buffer goes straight after it.
  if (!drain()) return 0;
  if (count > kBufferBytes) return writeAll(text, count) ? count : 0;
  std::memcpy(pptr(), text, static_cast<size_t>(count));
  pbump(static_cast<int>(count));
  return count;
}

int CheckedOutput::sync() { return drain() ? 0 : -1; }
