// Writes a file whole or not at all. The contents go to a temporary file in
// the target's folder, which is renamed over the target only once every write
// succeeded, so that the target is always either the old file or the new one.
//
// - A name that is a symbolic link is written through to the file its chain of
//   links finally names (created when it does not exist); the links stay.
// - An existing file the user may not write is refused, as a plain open would.
// - A replaced file keeps its permission bits, less setuid and setgid, and,
//   where the user may (root), its owner and group. Under another of its hard
//   links the old contents stay.
// - A device or a named pipe is written in place.
// - No temporary file is left behind: a file size limit makes the write fail
//   (SIGXFSZ is ignored meanwhile), and SIGINT, SIGTERM and SIGHUP remove a
//   named temporary before they end the process as they would have (it is in
//   the interrupt registry of support/interrupts.h, with whatever the caller
//   has registered there). Where the file system allows it, the temporary has
//   no name until it is complete, and a child process makes the two system
//   calls that name it and rename it over the target, so that even SIGKILL
//   of this process leaves nothing behind.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes the contents to the stream; false, with errno set, when a write fails.
using FileContents = std::function<bool(FILE*)>;

enum class Temporary {
  kUnnamedWherePossible,  // O_TMPFILE, falling back to a named temporary
  kNamed,                 // always a named temporary, as on file systems without O_TMPFILE
};

// Writes `contents` as the file `name`. 0 on success, otherwise the errno of
// the call that failed; the target is then untouched.
int writeWholeFile(const std::string& name, const FileContents& contents,
                   Temporary temporary = Temporary::kUnnamedWherePossible);
