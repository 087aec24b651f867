// A stream buffer that writes straight to a file descriptor and remembers why
// a write failed. std::cout's own buffer sets a flag but loses the error
// number, and stdio may already have dropped the bytes it could not write by
// the time a program looks; a tool that must say why its output was lost
// ("No space left on device") writes through this instead.
#pragma once

#include <streambuf>

class CheckedOutput : public std::streambuf {
 public:
  explicit CheckedOutput(int fd);
  // Writes what is buffered; error() tells whether that worked.
  ~CheckedOutput() override;
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  // The error number of the first write that failed, 0 while none has. After
  // a failure nothing more is written, and the stream using this buffer goes
  // bad at its next write or flush.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes `count` bytes whole, retrying short and interrupted writes.
  bool writeAll(const char* bytes, std::streamsize count);
  bool drain();

  static constexpr std::streamsize kBufferBytes = 1 << 16;
  const int fd_;
  int error_ = 0;
  char buffer_[kBufferBytes];
};
