/* The least the largest job costs: fill one n x n matrix of doubles and write
   the MAT-file the largest legal diagram gives (a n x n, b n x 1, c 1 x n,
   d 1 x 1) the way zorvante replaces a MAT-file: as an unnamed file in the
   target's folder, named once it is complete and renamed over the target
   (a named temporary where the file system has no unnamed files). Linked
   statically.

   writer_program TARGET [N]   (N defaults to 540) */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum { kDefaultStates = 540, kMaxStates = 4096, kPieces = 8 };

struct Record {
  int32_t header[5]; /* type, mrows, ncols, imagf, namlen */
  char name[2];
};

static void setRecord(struct Record* record, char name, int rows, int cols) {
  const int32_t header[5] = {0, rows, cols, 0, 2};
  memcpy(record->header, header, sizeof header);
  record->name[0] = name;
  record->name[1] = '\0';
}

/* Six letters for a temporary name, made up rather than created. */
static void makeName(char* letters) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = 0;
  if (state == 0) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    state = ((uint64_t)now.tv_nsec << 20) ^ (uint64_t)now.tv_sec ^ ((uint64_t)getpid() << 40) ^ 1;
  }
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    letters[i] = kLetters[(state >> 33) % (sizeof kLetters - 1)];
  }
}

/* Writes every piece, however the kernel splits the writes. */
static int writeAll(int fd, struct iovec* piece, int count) {
  while (count > 0) {
    ssize_t written = writev(fd, piece, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    while (count > 0 && (size_t)written >= piece->iov_len) {
      written -= (ssize_t)piece->iov_len;
      ++piece;
      --count;
    }
    if (count > 0) {
      piece->iov_base = (char*)piece->iov_base + written;
      piece->iov_len -= (size_t)written;
    }
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* target = argv[1];
  const long n = argc >= 3 ? strtol(argv[2], NULL, 10) : kDefaultStates;
  if (n < 1 || n > kMaxStates) return 2;

  const size_t count = (size_t)n * (size_t)n;
  double* a = malloc(count * sizeof(double));
  double* bc = malloc(2 * (size_t)n * sizeof(double));
  if (a == NULL || bc == NULL) return 1;
  for (long j = 0; j < n; ++j) {
    for (long i = 0; i < n; ++i) a[i + j * n] = (double)(i - j);
  }
  for (long i = 0; i < 2 * n; ++i) bc[i] = 1.0;
  double d = 0.0;

  struct Record records[4];
  setRecord(&records[0], 'a', (int)n, (int)n);
  setRecord(&records[1], 'b', (int)n, 1);
  setRecord(&records[2], 'c', 1, (int)n);
  setRecord(&records[3], 'd', 1, 1);
  const size_t headerBytes = sizeof records[0].header + sizeof records[0].name;
  struct iovec pieces[kPieces] = {
      {&records[0], headerBytes}, {a, count * sizeof(double)},
      {&records[1], headerBytes}, {bc, (size_t)n * sizeof(double)},
      {&records[2], headerBytes}, {bc + n, (size_t)n * sizeof(double)},
      {&records[3], headerBytes}, {&d, sizeof d},
  };

  /* The temporary beside the target, so that rename stays in one file system. */
  const char* slash = strrchr(target, '/');
  const int folderLength = slash == NULL ? 0 : (int)(slash - target + 1);
  char folder[4096], temporary[4096];
  if (snprintf(folder, sizeof folder, "%.*s", folderLength, target) >= (int)sizeof folder ||
      snprintf(temporary, sizeof temporary, "%s.writer-XXXXXX", folder) >= (int)sizeof temporary) {
    return 2;
  }
  int fd = open(folderLength == 0 ? "." : folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const int unnamed = fd >= 0;
  if (!unnamed) {
    fd = mkstemp(temporary);
    if (fd < 0) return 1;
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
      unlink(temporary);
      return 1;
    }
  }
  int ok = writeAll(fd, pieces, kPieces);
  if (ok && unnamed) {
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    do {
      makeName(temporary + strlen(temporary) - 6);
      ok = linkat(AT_FDCWD, proc, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) == 0;
    } while (!ok && errno == EEXIST);
  }
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary, target) == 0) return 0;
  unlink(temporary);
  return 1;
}
