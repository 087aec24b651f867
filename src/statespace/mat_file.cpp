#include "statespace/mat_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "statespace/state_eqns.h"

namespace {

void appendInt32(std::string& bytes, int value) {
  const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(value));
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(bits >> shift));
}

void appendDouble(std::string& bytes, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>(bits >> shift));
}

void appendDoubles(std::string& bytes, const double* values, size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The host's doubles are already the file's: one copy for the whole matrix.
  if (count > 0) bytes.append(reinterpret_cast<const char*>(values), count * sizeof(double));
#else
  for (size_t i = 0; i < count; ++i) appendDouble(bytes, values[i]);
#endif
}

size_t elementCount(int mrows, int ncols) {
  return mrows > 0 && ncols > 0 ? static_cast<size_t>(mrows) * static_cast<size_t>(ncols) : 0;
}

// The 20-byte header and the name with its NUL.
std::string recordHeader(int type, const char* pname, int mrows, int ncols, int imagf) {
  const size_t namlen = std::strlen(pname) + 1;
  std::string bytes;
  appendInt32(bytes, type);
  appendInt32(bytes, mrows);
  appendInt32(bytes, ncols);
  appendInt32(bytes, imagf);
  appendInt32(bytes, static_cast<int>(namlen));
  bytes.append(pname, namlen);
  return bytes;
}

// Creates the temporary file beside the target, so that rename stays within
// one file system.
std::string temporaryTemplate(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  return directory + ".zorvante-XXXXXX";
}

// The mode a plain create would give a new file: 0666 less the umask.
mode_t creationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool writeRecords(FILE* fp, const StateEqns& S) {
  return savemat(fp, 0, "a", S.n, S.n, 0, S.Ap.data(), nullptr) &&
         savemat(fp, 0, "b", S.n, S.Nr, 0, S.Bp.data(), nullptr) &&
         savemat(fp, 0, "c", S.Nc, S.n, 0, S.Gp.data(), nullptr) &&
         savemat(fp, 0, "d", S.Nc, S.Nr, 0, S.Hp.data(), nullptr);
}

// Writes the whole file under the temporary name and renames it over the
// target; on any failure the temporary is removed and the target untouched.
bool replaceWith(const std::string& target, mode_t mode, const StateEqns& S) {
  std::string temporary = temporaryTemplate(target);
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  FILE* fp = fdopen(fd, "wb");
  if (fp == nullptr) {
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  bool written = fchmod(fd, mode) == 0 && writeRecords(fp, S);
  written = fclose(fp) == 0 && written;
  if (written && rename(temporary.c_str(), target.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

// A device or a named pipe cannot be replaced by a regular file; it is
// written as it stands. A pipe that nobody reads fails at once rather than
// hanging the run.
bool writeInPlace(const std::string& target, const StateEqns& S) {
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* fp = fdopen(fd, "wb");
  if (fp == nullptr) {
    close(fd);
    return false;
  }
  const bool written = writeRecords(fp, S);
  return fclose(fp) == 0 && written;
}

// The file a plain open for writing would write: a symbolic link is followed,
// so that the link stays and the file it names is replaced.
std::string resolvedTarget(const std::string& name) {
  struct stat link;
  if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

}  // namespace

std::string matRecordBytes(int type, const char* pname, int mrows, int ncols, int imagf,
                           const double* preal, const double* pimag) {
  const size_t count = elementCount(mrows, ncols);
  std::string bytes = recordHeader(type, pname, mrows, ncols, imagf);
  appendDoubles(bytes, preal, count);
  // A missing imaginary part is written as zeros, so the record stays whole.
  if (imagf != 0) {
    for (size_t i = 0; i < count; ++i) appendDouble(bytes, pimag ? pimag[i] : 0.0);
  }
  return bytes;
}

bool savemat(FILE* fp, int type, const char* pname, int mrows, int ncols, int imagf,
             const double* preal, const double* pimag) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The elements go out straight from the matrix: a large one is not copied.
  if (imagf == 0) {
    const std::string header = recordHeader(type, pname, mrows, ncols, imagf);
    const size_t count = elementCount(mrows, ncols);
    // An empty matrix may have no storage at all: nothing to hand to fwrite.
    return std::fwrite(header.data(), 1, header.size(), fp) == header.size() &&
           (count == 0 || std::fwrite(preal, sizeof(double), count, fp) == count);
  }
#endif
  const std::string bytes = matRecordBytes(type, pname, mrows, ncols, imagf, preal, pimag);
  return std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
}

bool StateEqns::saveMATLABFile(const std::string& MATFileName, std::ostream& out,
                               const std::optional<FileIdentity>& diagram) const {
  struct stat existing;
  const bool exists = stat(MATFileName.c_str(), &existing) == 0;
  if (exists && diagram && existing.st_dev == diagram->device &&
      existing.st_ino == diagram->inode) {
    out << "//ERROR: MAT-file " << MATFileName << " would overwrite the diagram file" << std::endl;
    return false;
  }
  const bool special = exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode);
  const mode_t mode = exists ? (existing.st_mode & 07777) : creationMode();
  const bool written = special ? writeInPlace(MATFileName, *this)
                               : replaceWith(resolvedTarget(MATFileName), mode, *this);
  if (!written) {
    out << "//ERROR: Cannot write MAT-file " << MATFileName << std::endl;
    return false;
  }
  return true;
}
