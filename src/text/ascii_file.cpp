#include "text/ascii_file.h"

#include <algorithm>
#include <utility>

ASCIIFile::ASCIIFile(std::string theBytes, std::ostream& out, size_t maxLineLength)
    : bytes(std::move(theBytes)), messages(out), maxLength(maxLineLength) {}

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
  // line stays unread. (Written so that no limit at all cannot wrap round.)
  if (length >= 2 && length - 2 >= maxLength) {
    position += maxLength + 2;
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
  if (text.size() > maxLength) return reportOverflow();
  line.assign(text.c_str());
  return true;
}

void ASCIIFile::resetLine() { position = mark; }

size_t ASCIIFile::lineNumber() const {
  // Asked once, for a statement refused: counting is cheaper than keeping count
  // through every rewind and step back.
  const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(mark);
  return 1 + static_cast<size_t>(std::count(bytes.begin(), start, '\n'));
}
