// The diagram file, read one text line at a time, with a step back over the
// line last read.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// Where a file lives on disk, so that a writer can tell it would overwrite it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

class ASCIIFile {
 public:
  // Longest text a line may hold; its line end is not counted.
  static constexpr size_t kMaxLineLength = 130;

  // Opens `filename` for reading. A name that does not exist is first created,
  // empty; an existing file is never truncated. Null when the name can be
  // neither opened as a regular file nor created. The reader's message goes
  // to `messages`.
  static std::unique_ptr<ASCIIFile> open(const std::string& filename, std::ostream& messages);
  // A file whose bytes are `bytes`, for tests and the fuzzer.
  static std::unique_ptr<ASCIIFile> fromBytes(const std::string& bytes, std::ostream& messages);

  ~ASCIIFile();
  ASCIIFile(const ASCIIFile&) = delete;
  ASCIIFile& operator=(const ASCIIFile&) = delete;

  bool isEmpty() const;
  bool rewind();

  // Delivers the next line without its line end: an LF ends a line, and a CR
  // just before it is dropped. False at the end of the file, or after a line
  // longer than kMaxLineLength (reported as "getLine overflow"), which
  // overflowed() then tells apart. A NUL byte ends the text delivered.
  bool getLine(std::string& line);
  // Steps back, so that the next getLine delivers the last line again.
  void resetLine();
  // After getLine returned false: reading stopped at the end or at an overflow.
  bool eof() const { return EOFfound; }
  // The last getLine stopped at a line that was too long.
  bool overflowed() const { return overflow; }

  // The file on disk, if it is one.
  const std::optional<FileIdentity>& identity() const { return fileIdentity; }

 private:
  ASCIIFile(FILE* stream, std::optional<FileIdentity> id, std::string bytes,
            std::ostream& messages);
  bool reportOverflow();

  FILE* stream;
  std::optional<FileIdentity> fileIdentity;
  std::string memoryBytes;  // backing store of a file made by fromBytes
  std::ostream& messages;
  bool EOFfound = false;
  bool overflow = false;
  long mark = 0;
};
