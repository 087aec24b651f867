#include "text/ascii_file.h"

#include <utility>

ASCIIFile::ASCIIFile(std::string theBytes, std::ostream& out)
    : bytes(std::move(theBytes)), messages(out) {}

bool ASCIIFile::rewind() {
  position = 0;
  return true;
}

bool ASCIIFile::reportOverflow() {
  messages << "getLine overflow" << std::endl;
  EOFfound = true;
  overflow = true;
  return false;
}

bool ASCIIFile::getLine(std::string& line) {
  mark = position;
  overflow = false;
  const size_t lineEnd = bytes.find('\n', position);
  const size_t length = (lineEnd == std::string::npos ? bytes.size() : lineEnd) - position;
  // Even a CR LF end would leave more than the longest text; the rest of the
  // line stays unread.
  if (length > kMaxLineLength + 1) {
    position += kMaxLineLength + 2;
    return reportOverflow();
  }
  std::string text = bytes.substr(position, length);
  if (lineEnd == std::string::npos) {
    position = bytes.size();
    EOFfound = true;
    if (text.empty()) return false;
  } else {
    position = lineEnd + 1;
    EOFfound = false;
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  if (text.size() > kMaxLineLength) return reportOverflow();
  line.assign(text.c_str());
  return true;
}

void ASCIIFile::resetLine() { position = mark; }
