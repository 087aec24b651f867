#include "system/mat_scan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "system/mat_stream.h"

namespace {

constexpr bool kHostLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Level 5 data types and array classes.
constexpr uint32_t kInt8 = 1, kInt32 = 5, kUint32 = 6, kMatrix = 14, kCompressed = 15;
constexpr uint32_t kCell = 1, kStruct = 2, kObject = 3, kSparse = 5, kFunction = 16, kOpaque = 17;
constexpr uint32_t kComplexFlag = 0x0800;

// Bytes every element of a cell or struct takes at least: its tag.
constexpr uint64_t kTagBytes = 8;

const char* const kCutShort = "is damaged or cut short";
const char* const kDamaged = "is damaged";
const char* const kTooMany = "claims more elements than the file can hold";

// What the checks of one file share: its size, the compressed data so far,
// and the variable at the top being scanned, to name it in a fault.
struct Scan {
  uint64_t fileBytes = 0;
  uint64_t compressedElements = 0;
  uint64_t inflatedBytes = 0;
  size_t index = 0;         // from 1
  std::string name;         // once read
  bool compressed = false;  // the variable is
  uint64_t declared = 0;    // the bytes it claims inflated, when it is

  void start(size_t k, bool isCompressed) {
    index = k;
    name.clear();
    compressed = isCompressed;
    declared = 0;
  }
  Failure fault(const std::string& what) const {
    std::string label = "variable " + std::to_string(index);
    if (!name.empty()) label += " '" + shownName(name) + "'";
    return Failure{label + " " + what};
  }
};

// The bytes of one element, read in order from the stream that holds them,
// its 32-bit words in the file's byte order.
class Body {
 public:
  Body(MatStream& in, uint64_t size, bool swap) : in_(in), left_(size), swap_(swap) {}
  uint64_t left() const { return left_; }
  bool read(void* out, size_t n) {
    if (n > left_) return false;
    left_ -= n;
    return in_.read(out, n);
  }
  bool skip(uint64_t n) {
    if (n > left_) return false;
    left_ -= n;
    return in_.skip(n);
  }
  bool words(uint32_t* out, size_t n) {
    if (!read(out, 4 * n)) return false;
    for (size_t k = 0; k < n; ++k) out[k] = word(out[k]);
    return true;
  }
  uint32_t word(uint32_t raw) const { return swap_ ? __builtin_bswap32(raw) : raw; }
  // The next `n` bytes, as the body of an element within this one.
  Body part(uint64_t n) {
    left_ -= n;
    return Body(in_, n, swap_);
  }

 private:
  MatStream& in_;
  uint64_t left_;
  bool swap_;
};

// A subelement's tag. A small one holds its up to 4 bytes in `packed`.
struct Tag {
  uint32_t type = 0;
  uint32_t bytes = 0;
  bool small = false;
  char packed[4] = {};
};

bool readTag(Body& body, Tag& tag) {
  uint32_t raw[2];
  if (!body.read(raw, sizeof raw)) return false;
  const uint32_t first = body.word(raw[0]);
  tag.small = (first >> 16) != 0;
  if (tag.small) {
    tag.type = first & 0xffff;
    tag.bytes = first >> 16;
    std::memcpy(tag.packed, &raw[1], 4);
    return tag.bytes <= 4;
  }
  tag.type = first;
  tag.bytes = body.word(raw[1]);
  return true;
}

uint64_t padded(uint64_t bytes) { return bytes + (-bytes & 7); }

// Text as matio takes it: up to the first NUL.
std::string cString(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// `n` bytes of `body` into `text`, a piece at a time, so that no more is
// allocated than the stream really holds.
bool readText(Body& body, uint64_t n, std::string& text) {
  char piece[4096];
  while (n > 0) {
    const size_t take = n < sizeof piece ? static_cast<size_t>(n) : sizeof piece;
    if (!body.read(piece, take)) return false;
    text.append(piece, take);
    n -= take;
  }
  return true;
}

std::string sizeText(const std::vector<int64_t>& dims) {
  std::string text;
  for (size_t k = 0; k < dims.size(); ++k) text += (k ? "x" : "") + std::to_string(dims[k]);
  return text;
}

// The product of `dims`, or nothing past 2^63.
std::optional<uint64_t> product(const std::vector<int64_t>& dims) {
  uint64_t count = 1;
  for (int64_t dim : dims) {
    const uint64_t d = static_cast<uint64_t>(dim);
    if (d != 0 && count > (uint64_t{1} << 63) / d) return std::nullopt;
    count *= d;
  }
  return count;
}

// What the dimensions `dims` of an array claim, against the `room` bytes left
// in its element: no dimension negative; every element taking at least
// `perElement` bytes (a sparse matrix: the start of every column); an empty
// array no dimension larger than the file; compressed data within the limits.
// `count` is the number of elements.
Status checkDims(const std::vector<int64_t>& dims, uint64_t perElement, uint64_t room, bool sparse,
                 Scan& scan, uint64_t& count) {
  for (int64_t dim : dims) {
    if (dim < 0) return scan.fault("has a negative size: " + sizeText(dims));
  }
  const std::optional<uint64_t> n = product(dims);
  if (!n) return scan.fault(kTooMany);
  count = *n;
  if (sparse) {
    if (dims.size() != 2) return scan.fault(kDamaged);
    if (static_cast<uint64_t>(dims[1]) >= room) return scan.fault(kTooMany);
    return {};
  }
  if (count > room / perElement) return scan.fault(kTooMany);
  if (count == 0) {
    for (int64_t dim : dims) {
      if (static_cast<uint64_t>(dim) > scan.fileBytes) {
        return scan.fault("is " + sizeText(dims) + ", larger than the file can hold");
      }
    }
  }
  if (scan.compressed) {
    scan.compressedElements += count;
    if (scan.compressedElements > kMaxCompressedElements) {
      return scan.fault("holds " + std::to_string(count) + " elements; compressed variables " +
                        "may hold " + std::to_string(kMaxCompressedElements) + " in all");
    }
  }
  return {};
}

Status readDims(Body& body, Scan& scan, std::vector<int64_t>& dims) {
  Tag tag;
  if (!readTag(body, tag)) return scan.fault(kCutShort);
  if (tag.small || tag.type != kInt32) return scan.fault("has no dimensions");
  if (tag.bytes % 4 != 0 || padded(tag.bytes) > body.left()) return scan.fault(kDamaged);
  for (uint32_t k = 0; k < tag.bytes / 4; ++k) {
    uint32_t dim;
    if (!body.words(&dim, 1)) return scan.fault(kCutShort);
    dims.push_back(static_cast<int32_t>(dim));
  }
  return body.skip(padded(tag.bytes) - tag.bytes) ? Status() : scan.fault(kCutShort);
}

// A name subelement, small or not, of type int8.
Status readName(Body& body, Scan& scan, std::string& name) {
  Tag tag;
  if (!readTag(body, tag)) return scan.fault(kCutShort);
  if (tag.type != kInt8 && tag.bytes > 0) return scan.fault(kDamaged);
  if (tag.small) {
    name.assign(tag.packed, tag.bytes);
  } else if (padded(tag.bytes) > body.left() || !readText(body, tag.bytes, name) ||
             !body.skip(padded(tag.bytes) - tag.bytes)) {
    return scan.fault(kCutShort);
  }
  name = cString(name);
  return {};
}

// The field names of a struct or an object: how many fields each element has.
Status readFieldCount(Body& body, Scan& scan, uint64_t& fields) {
  uint32_t length[2];
  if (!body.words(length, 2)) return scan.fault(kCutShort);
  if ((length[0] & 0xffff) != kInt32 || length[1] == 0) return scan.fault(kDamaged);
  Tag names;
  if (!readTag(body, names)) return scan.fault(kCutShort);
  if (names.type != kInt8 || names.bytes % length[1] != 0) return scan.fault(kDamaged);
  fields = names.bytes / length[1];
  if (!names.small && !body.skip(padded(names.bytes))) return scan.fault(kCutShort);
  return {};
}

Status scanMatrix(Body& body, Scan& scan, int depth, ScannedVariable* top);

// Bytes of one number stored as `type`; 0 for a type that holds none.
uint64_t storedBytes(uint32_t type) {
  switch (type) {
    case 1:
    case 2:
    case 16:  // int8, uint8, utf8
      return 1;
    case 3:
    case 4:
    case 17:  // int16, uint16, utf16
      return 2;
    case 5:
    case 6:
    case 7:
    case 18:  // int32, uint32, single, utf32
      return 4;
    case 9:
    case 12:
    case 13:  // double, int64, uint64
      return 8;
    default:
      return 0;
  }
}

// Part `k` of the numbers of an array of class `mclass`, of `elements`
// numbers: of a sparse matrix first the row indices and column starts, then
// as of every array the real part and the imaginary one. matio reads them one
// after the other by what it expects of them, so a part of another length
// would have it take numbers for the next tag; and it allocates for as many
// numbers of a sparse matrix as the tag of its real part says.
Status checkPart(const Tag& tag, size_t k, uint32_t mclass, bool complex, uint64_t elements,
                 Scan& scan) {
  const size_t first = mclass == kSparse ? 2 : 0;
  if (k < first) {  // 32-bit words, whatever the type says
    if ((tag.type != kInt32 && tag.type != kUint32) || tag.bytes % 4 != 0) {
      return scan.fault(kDamaged);
    }
    return {};
  }
  if (k > first + (complex ? 1 : 0)) return {};
  const uint64_t size = storedBytes(tag.type);
  // Text is UTF-8 or -16 too, of no fixed length.
  const bool counted = mclass >= 6 && mclass != kSparse;
  if (size == 0 || tag.bytes % size != 0 || (counted && tag.bytes / size != elements)) {
    return scan.fault(kDamaged);
  }
  if (mclass == kSparse && k == first && scan.compressed) {
    const uint64_t numbers = tag.bytes / size * (complex ? 2 : 1);
    scan.compressedElements += numbers;
    if (scan.compressedElements > kMaxCompressedElements) {
      return scan.fault("holds " + std::to_string(numbers) + " elements; compressed variables " +
                        "may hold " + std::to_string(kMaxCompressedElements) + " in all");
    }
  }
  return {};
}

// The subelements that follow the name of an array of numbers, text or
// anything else matio does not walk into: each within its element, as
// matio allocates for some what their tags say, and those of numbers as
// checkPart has them. With `first` only the first part: matio allocates for
// the numbers of a full array by its dimensions, so that the rest of a
// compressed variable need not be inflated twice, once here.
Status scanNumbers(Body& body, Scan& scan, uint32_t mclass, bool complex, uint64_t elements,
                   bool first = false) {
  const bool numbers = mclass != 0 && mclass <= 15;
  const size_t parts = (mclass == kSparse ? 3 : 1) + (complex ? 1 : 0);
  size_t k = 0;
  for (; body.left() >= kTagBytes; ++k) {
    Tag tag;
    if (!readTag(body, tag)) return scan.fault(kCutShort);
    if (numbers) {
      Status part = checkPart(tag, k, mclass, complex, elements, scan);
      if (!part.ok()) return part;
    }
    if (first && !tag.small && tag.bytes > body.left()) return scan.fault(kCutShort);
    if (first) return {};
    if (tag.small) continue;
    if (tag.bytes > body.left()) return scan.fault(kCutShort);
    if (!body.skip(std::min(padded(tag.bytes), body.left()))) return scan.fault(kCutShort);
  }
  if (numbers && k < parts) return scan.fault(kCutShort);
  return body.skip(body.left()) ? Status() : scan.fault(kCutShort);
}

// The bytes a compressed variable at the top claims inflated, against what
// compressed variables may take in all.
Status chargeInflated(Scan& scan) {
  if (!scan.compressed) return {};
  if (scan.declared > kMaxInflatedBytes - scan.inflatedBytes) {
    return scan.fault("inflates to " + std::to_string(scan.declared) +
                      " bytes; compressed variables may take " + std::to_string(kMaxInflatedBytes) +
                      " in all");
  }
  scan.inflatedBytes += scan.declared;
  return {};
}

// The `count` elements of a cell or the fields of a struct, each an element
// of its own; an empty one is a tag of no bytes.
Status scanElements(Body& body, Scan& scan, int depth, uint64_t count) {
  for (uint64_t k = 0; k < count; ++k) {
    uint32_t tag[2];
    if (!body.words(tag, 2)) return scan.fault(kCutShort);
    if (tag[1] == 0) continue;
    if (tag[0] != kMatrix) return scan.fault(kDamaged);
    if (tag[1] > body.left()) return scan.fault(kCutShort);
    if (depth + 1 > kMaxNesting) {
      return scan.fault("nests cells and structs more than " + std::to_string(kMaxNesting) +
                        " deep");
    }
    Body element = body.part(tag[1]);
    Status scanned = scanMatrix(element, scan, depth + 1, nullptr);
    if (!scanned.ok()) return scanned;
    if (!element.skip(element.left())) return scan.fault(kCutShort);
  }
  return {};
}

// The content of a cell, struct, object or function handle after its name.
Status scanContainer(Body& body, Scan& scan, int depth, uint32_t mclass,
                     const std::vector<int64_t>& dims) {
  uint64_t fields = 1;
  if (mclass == kObject) {
    std::string className;
    Status read = readName(body, scan, className);
    if (!read.ok()) return read;
  }
  if (mclass == kStruct || mclass == kObject) {
    Status read = readFieldCount(body, scan, fields);
    if (!read.ok()) return read;
  }
  uint64_t count = 0;
  const uint64_t perElement = fields == 0 ? 1 : fields * kTagBytes;
  if (fields > body.left()) return scan.fault(kTooMany);
  Status fits = checkDims(dims, perElement, body.left(), false, scan, count);
  if (!fits.ok()) return fits;
  return scanElements(body, scan, depth, count * fields);
}

// The body of a miMATRIX element: its class, dimensions and name, then for a
// cell or struct every element within, for numbers or text the tags of their
// subelements. `top` is the variable, for an element at the top of the file.
Status scanMatrix(Body& body, Scan& scan, int depth, ScannedVariable* top) {
  uint32_t flags[4];
  if (!body.words(flags, 4)) return scan.fault(kCutShort);
  if (flags[0] != kUint32 || flags[1] != 8) return scan.fault(kDamaged);
  const uint32_t mclass = flags[2] & 0xff;
  std::vector<int64_t> dims;
  if (mclass != kOpaque) {
    Status read = readDims(body, scan, dims);
    if (!read.ok()) return read;
  }
  std::string name;
  Status named = readName(body, scan, name);
  if (!named.ok()) return named;
  if (top != nullptr) scan.name = top->name = name;
  if (mclass == kOpaque) {
    return top != nullptr ? scan.fault("has no dimensions") : scanNumbers(body, scan, 0, false, 0);
  }
  if (dims.size() < 2) return scan.fault("has no dimensions");
  if (top != nullptr) top->dims.assign(dims.begin(), dims.end());
  if (mclass == kCell || mclass == kStruct || mclass == kObject || mclass == kFunction) {
    // What is inflated to walk the elements within is charged first.
    Status charged = top != nullptr ? chargeInflated(scan) : Status();
    if (!charged.ok()) return charged;
    return scanContainer(body, scan, depth, mclass, dims);
  }
  uint64_t count = 0;
  Status fits = checkDims(dims, 1, body.left(), mclass == kSparse, scan, count);
  if (fits.ok() && top != nullptr) fits = chargeInflated(scan);
  const bool complex = (flags[2] & kComplexFlag) != 0;
  const bool first = top != nullptr && scan.compressed && mclass != kSparse;
  return fits.ok() ? scanNumbers(body, scan, mclass, complex, count, first) : fits;
}

// A compressed variable: inflated as far as its layout goes.
Status scanCompressed(int fd, uint64_t offset, uint64_t bytes, bool swap, Scan& scan,
                      ScannedVariable& variable) {
  InflatedStream inflated(fd, offset, bytes);
  uint32_t tag[2];
  if (!inflated.read(tag, sizeof tag)) return scan.fault(kDamaged);
  if (swap) {
    tag[0] = __builtin_bswap32(tag[0]);
    tag[1] = __builtin_bswap32(tag[1]);
  }
  if (tag[0] != kMatrix) return scan.fault(kDamaged);
  if (tag[1] == 0) return scan.fault("has no dimensions");
  scan.declared = tag[1];
  Body body(inflated, tag[1], swap);
  return scanMatrix(body, scan, 0, &variable);
}

MatScan scanLevel5(int fd, uint64_t size, bool swap) {
  MatScan result;
  result.level = 5;
  Scan scan;
  scan.fileBytes = size;
  FileRange file(fd, 128, size - 128);
  for (size_t k = 1; file.left() > 0 && result.fault.ok(); ++k) {
    uint32_t tag[2];
    scan.start(k, false);
    Body top(file, file.left(), swap);
    if (!top.words(tag, 2)) {
      result.fault = scan.fault(kCutShort);
      break;
    }
    if (tag[1] > file.left()) {
      result.fault = scan.fault(kCutShort);
      break;
    }
    ScannedVariable variable;
    Body element(file, tag[1], swap);
    if (tag[0] == kMatrix && tag[1] == 0) {
      result.fault = scan.fault("has no dimensions");
    } else if (tag[0] == kMatrix) {
      result.fault = scanMatrix(element, scan, 0, &variable);
      if (result.fault.ok() && !element.skip(element.left())) result.fault = scan.fault(kCutShort);
    } else if (tag[0] == kCompressed) {
      scan.start(k, true);
      result.fault = scanCompressed(fd, file.offset(), tag[1], swap, scan, variable);
      file.skip(tag[1]);
    } else {
      result.fault = scan.fault(kDamaged);
    }
    if (result.fault.ok()) result.variables.push_back(std::move(variable));
  }
  return result;
}

// The head of a Level 4 record as matio reads it: type MOPT, rows, columns,
// imaginary flag, name length.
struct Level4Head {
  int32_t rows = 0, cols = 0, nameBytes = 0;
  uint64_t elementBytes = 0;  // of one element, both parts of a complex one
};

std::optional<Level4Head> level4Head(FileRange& file) {
  uint32_t raw[5];
  if (!file.read(raw, sizeof raw)) return std::nullopt;
  int32_t type = static_cast<int32_t>(raw[0]);
  if (type < 0 || type > 4052) type = static_cast<int32_t>(__builtin_bswap32(raw[0]));
  if (type < 0 || type > 4052) return std::nullopt;
  const int m = type / 1000, o = type / 100 % 10, p = type / 10 % 10, t = type % 10;
  if (m > 1 || o != 0 || p > 5 || t > 2) return std::nullopt;
  const bool swap = (m == 1) == kHostLittle;  // 1: big-endian
  auto word = [swap](uint32_t w) { return static_cast<int32_t>(swap ? __builtin_bswap32(w) : w); };
  Level4Head head;
  head.rows = word(raw[1]);
  head.cols = word(raw[2]);
  const bool complex = raw[3] != 0;
  head.nameBytes = word(raw[4]);
  if (head.nameBytes < 1 || (t == 1 && complex)) return std::nullopt;
  const uint64_t typeBytes[] = {8, 4, 4, 2, 2, 1};
  head.elementBytes = typeBytes[p] * (complex ? 2 : 1);
  return head;
}

Result<MatScan> scanLevel4(int fd, uint64_t size) {
  MatScan result;
  result.level = 4;
  Scan scan;
  scan.fileBytes = size;
  FileRange file(fd, 0, size);
  for (size_t k = 1; file.left() > 0; ++k) {
    scan.start(k, false);
    if (k > 1 && file.left() < 20) {
      result.fault = scan.fault(kCutShort);
      break;
    }
    std::optional<Level4Head> head = level4Head(file);
    std::string name;
    // matio takes a file for Level 4 when its first record has a head and a name.
    const bool named = head && static_cast<uint64_t>(head->nameBytes) <= file.left();
    if (k == 1 && !named) return Failure{"not a MAT-file"};
    Body body(file, file.left(), false);
    if (!named || !readText(body, head->nameBytes, name)) {
      result.fault = scan.fault(head ? kCutShort : kDamaged);
      break;
    }
    scan.name = cString(name);
    // matio keeps the name as it is, and would read past its end without a NUL.
    if (name.back() != '\0') {
      result.fault = scan.fault(kDamaged);
      break;
    }
    const std::vector<int64_t> dims = {head->rows, head->cols};
    uint64_t count = 0;
    result.fault = checkDims(dims, 1, file.left(), false, scan, count);
    if (!result.fault.ok()) break;
    if (count > file.left() / head->elementBytes || !file.skip(count * head->elementBytes)) {
      result.fault = scan.fault(kCutShort);
      break;
    }
    result.variables.push_back({scan.name, {dims.begin(), dims.end()}});
  }
  return result;
}

}  // namespace

std::string shownName(const std::string& name) {
  std::string shown;
  for (unsigned char c : name) {
    if (c >= 0x20 && c != 0x7f) {
      shown += static_cast<char>(c);
    } else {
      const char* hex = "0123456789abcdef";
      shown += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
  }
  return shown;
}

Result<MatScan> scanMatFile(int fd, uint64_t size) {
  unsigned char head[128];
  FileRange start(fd, 0, size);
  if (size >= sizeof head && start.read(head, sizeof head)) {
    const bool little = head[126] == 'I' && head[127] == 'M';
    const bool big = head[126] == 'M' && head[127] == 'I';
    const unsigned version = little ? head[124] | head[125] << 8 : head[124] << 8 | head[125];
    if ((little || big) && version == 0x0200) {
      return Failure{"a MAT-file of version 7.3, which is not read (save it with -v7)"};
    }
    if ((little || big) && version == 0x0100) return scanLevel5(fd, size, little != kHostLittle);
  }
  return scanLevel4(fd, size);
}
