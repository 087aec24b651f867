// The diagram file, read one text line at a time, with a step back over the
// line last read. The lines come from the file's bytes in memory, so that
// every pass over the file reads the same text.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

class ASCIIFile {
 public:
  // Longest text a line may hold; its line end is not counted.
  static constexpr size_t kMaxLineLength = 130;

  // The file whose bytes are `bytes`, of lines of at most `maxLineLength`
  // characters; the reader's message goes to `messages`.
  ASCIIFile(std::string bytes, std::ostream& messages, size_t maxLineLength = kMaxLineLength);
  ASCIIFile(const ASCIIFile&) = delete;
  ASCIIFile& operator=(const ASCIIFile&) = delete;

  bool isEmpty() const { return bytes.empty(); }
  bool rewind();

  // Delivers the next line without its line end: an LF ends a line, and a CR
  // just before it is dropped. False at the end of the file, or after a line
  // longer than the longest (reported as "getLine overflow"), which
  // overflowed() then tells apart. A NUL byte ends the text delivered.
  bool getLine(std::string& line);
  // Steps back, so that the next getLine delivers the last line again.
  void resetLine();
  // After getLine returned false: reading stopped at the end or at an overflow.
  bool eof() const { return EOFfound; }
  // The last getLine stopped at a line that was too long.
  bool overflowed() const { return overflow; }
  // The number, from 1 as editors count, of the line the last getLine read
  // (also when it overflowed); a line is ended by an LF, whatever came before.
  size_t lineNumber() const;

 private:
  bool reportOverflow();

  const std::string bytes;
  std::ostream& messages;
  const size_t maxLength;
  size_t position = 0;
  bool EOFfound = false;
  bool overflow = false;
  size_t mark = 0;
};
