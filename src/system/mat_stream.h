// The bytes of a MAT-file read in order, straight from the file or inflated
// from one of its compressed elements: what the scan of its layout reads
// before matio is let near the file.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class MatStream {
 public:
  virtual ~MatStream() = default;
  // The next `n` bytes into `out`; false when fewer are left or they cannot
  // be read.
  virtual bool read(void* out, size_t n) = 0;
  // Passes over the next `n` bytes; false as for read.
  virtual bool skip(uint64_t n) = 0;
};

// The bytes [offset, offset + length) of the open file `fd`, read a piece at
// a time, so that a walk over many small tags makes few system calls.
// Passing over bytes reads none.
class FileRange : public MatStream {
 public:
  FileRange(int fd, uint64_t offset, uint64_t length);
  bool read(void* out, size_t n) override;
  bool skip(uint64_t n) override;
  uint64_t offset() const { return offset_; }
  uint64_t left() const { return end_ - offset_; }

 private:
  bool readAt(uint64_t at, void* out, size_t n);

  int fd_;
  uint64_t offset_, end_;
  std::vector<char> piece_;
  uint64_t pieceStart_ = 0;  // the file offset of piece_[0]
  size_t pieceBytes_ = 0;    // how many bytes of piece_ hold the file's
};

// What the zlib stream of the bytes [offset, offset + length) of `fd`
// inflates to. Passing over bytes inflates them, a piece at a time.
class InflatedStream : public MatStream {
 public:
  InflatedStream(int fd, uint64_t offset, uint64_t length);
  ~InflatedStream() override;
  InflatedStream(const InflatedStream&) = delete;
  InflatedStream& operator=(const InflatedStream&) = delete;
  bool read(void* out, size_t n) override;
  bool skip(uint64_t n) override;

 private:
  bool refill();

  FileRange source_;
  z_stream zlib_{};
  bool ready_ = false;  // inflateInit succeeded
  bool ended_ = false;  // the stream ended or broke: nothing more comes
  std::vector<unsigned char> input_;
  std::vector<unsigned char> scratch_;
};
