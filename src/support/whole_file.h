// Writes a file whole or not at all. The contents go to a temporary file in
// the target's folder, which is renamed over the target only once every write
// succeeded, so that the target is always either the old file or the new one.
//
// - The name is followed as support/write_target.h says: through symbolic
//   links to the file their chain finally names (created when it does not
//   exist; the links stay), but never through a link another user may have
//   planted in a sticky world-writable folder such as /tmp (EACCES, nothing
//   written); /dev/stdout, /dev/fd/N and /proc/self/fd/N as the kernel
//   resolves them.
// - An existing file the user may not write is refused, as a plain open would.
// - A replaced file keeps its permission bits, less setuid and setgid, and,
//   where the user may (root), its owner and group. Under another of its hard
//   links the old contents stay.
// - A device, a pipe, a socket or a file without a name (deleted, reached
//   through /proc/self/fd) is written in place.
// - No temporary file is left behind: a file size limit makes the write fail
//   (SIGXFSZ is ignored meanwhile), and SIGINT, SIGTERM and SIGHUP remove a
//   named temporary before they end the process as they would have (it is in
//   the interrupt registry of support/interrupts.h, with whatever the caller
//   has registered there). Where the file system and the kernel allow it, the
//   temporary has no name until it is complete, and a child process in a
//   process group of its own makes the two system calls that name it and
//   rename it over the target, so that SIGKILL of this process or of its
//   process group leaves nothing behind. Only SIGKILL of that child itself,
//   or of every process of its cgroup (or kill -9 -1), between the two calls
//   can leave the complete temporary.
// - The kind of temporary is chosen before the contents are written, which
//   happens once. The unnamed one needs /proc, or else the right to link a
//   descriptor (AT_EMPTY_PATH: root, or on Linux 6.10 and later the process
//   that opened it, which the child is not). Without either, a replacement
//   goes through a named temporary, which SIGKILL during the write leaves
//   behind, complete or partly written.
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
