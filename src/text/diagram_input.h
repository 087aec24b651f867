// The bytes of a diagram, read whole and once, from a file or from standard
// input. Everything after this works on these bytes in memory, so that a file
// rewritten by another program during a run cannot mix two versions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

// Where a file lives on disk, so that a writer can tell it would overwrite it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The largest diagram read; a larger one is refused whole.
constexpr size_t kMaxDiagramBytes = 16 * 1024 * 1024;

// The name that stands for standard input.
constexpr const char* kStandardInput = "-";

enum class DiagramRead {
  kRead,        // bytes holds the diagram
  kMissing,     // no such file, and none was to be created
  kCannotOpen,  // neither opened as a regular file nor created
  kCannotRead,  // opened, but a read failed
  kTooLarge,    // more than kMaxDiagramBytes
};

struct DiagramInput {
  DiagramRead status = DiagramRead::kCannotOpen;
  // The whole diagram, without a UTF-8 byte-order mark at its start.
  std::string bytes;
  // The file the bytes came from, when it is a regular file (standard input
  // included).
  std::optional<FileIdentity> identity;
  // For kMissing, kCannotOpen and kCannotRead: the errno of the call that
  // failed, so that a tool can give the system's reason; 0 for a name that
  // is no regular file.
  int error = 0;
};

// Reads the diagram `name`, "-" for standard input, to its end, whatever size
// the file system reports. A name that does not exist is created empty when
// `createMissing` is true (never truncating a file another program made
// meanwhile), and reported as kMissing otherwise.
DiagramInput readDiagram(const std::string& name, bool createMissing);
