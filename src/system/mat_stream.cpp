/*
 * Serves bytes in order from an open file, either as they lie there or inflated through zlib.
 * InflatedStream draws its compressed input from a FileRange of its own, which refill hands to
 * zlib piece by piece. Both need the descriptor open while they read, and neither closes it. Once
 * inflating has ended or failed, ended_ makes each later read of a byte or more fail.
 */
#include "system/mat_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Compressed bytes read from the file at a time, and bytes inflated at a time
// when they are passed over.
constexpr size_t kPiece = 16 * 1024;

}  // namespace

FileRange::FileRange(int fd, uint64_t offset, uint64_t length)
    : fd_(fd), offset_(offset), end_(offset + length) {}

bool FileRange::readAt(uint64_t at, void* out, size_t n) {
  auto* to = static_cast<char*>(out);
  while (n > 0) {
    const ssize_t got = pread(fd_, to, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    n -= static_cast<size_t>(got);
    at += static_cast<uint64_t>(got);
  }
  return true;
}

bool FileRange::read(void* out, size_t n) {
  if (n > left()) return false;
  if (n >= kPiece) {
    if (!readAt(offset_, out, n)) return false;
  } else {
    // The buffered piece serves a read only when it holds all of it. With a piece over 10 to
    // 16394, 8 bytes at 16390 would end at 16398, so a new piece is loaded from 16390.
    if (offset_ < pieceStart_ || offset_ + n > pieceStart_ + pieceBytes_) {
      piece_.resize(kPiece);
      pieceBytes_ = static_cast<size_t>(std::min<uint64_t>(kPiece, left()));
      pieceStart_ = offset_;
      if (!readAt(offset_, piece_.data(), pieceBytes_)) {
        // A failed load may have overwritten part of the buffer, so no later read may take bytes
        // from it.
        pieceBytes_ = 0;
        return false;
      }
    }
    std::memcpy(out, piece_.data() + (offset_ - pieceStart_), n);
  }
  offset_ += n;
  return true;
}

bool FileRange::skip(uint64_t n) {
  if (n > left()) return false;
  offset_ += n;
  return true;
}

InflatedStream::InflatedStream(int fd, uint64_t offset, uint64_t length)
    : source_(fd, offset, length), input_(kPiece), scratch_(kPiece) {
  ready_ = inflateInit(&zlib_) == Z_OK;
  ended_ = !ready_;
}

InflatedStream::~InflatedStream() {
  if (ready_) inflateEnd(&zlib_);
}

bool InflatedStream::refill() {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, source_.left()));
  if (n == 0 || !source_.read(input_.data(), n)) return false;
  zlib_.next_in = input_.data();
  zlib_.avail_in = static_cast<uInt>(n);
  return true;
}

bool InflatedStream::read(void* out, size_t n) {
  // inflate advances next_out itself, so it is set once, while avail_out is granted anew on each
  // turn.
  zlib_.next_out = static_cast<Bytef*>(out);
  while (n > 0) {
    if (ended_) return false;
    if (zlib_.avail_in == 0 && !refill()) {
      ended_ = true;
      return false;
    }
    const uInt want = static_cast<uInt>(std::min<size_t>(n, kPiece));
    zlib_.avail_out = want;
    const int status = inflate(&zlib_, Z_NO_FLUSH);
    const size_t made = want - zlib_.avail_out;
    n -= made;
    // Bytes made along with the end still count; the loop fails on its next turn only if more are
    // wanted.
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if ((status != Z_OK && status != Z_BUF_ERROR) || (made == 0 && zlib_.avail_in > 0)) {
      // A damaged stream, or one that makes no progress on the input it has.
      ended_ = true;
      return false;
    }
  }
  return true;
}

bool InflatedStream::skip(uint64_t n) {
  while (n > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(n, kPiece));
    if (!read(scratch_.data(), piece)) return false;
    n -= piece;
  }
  return true;
}
