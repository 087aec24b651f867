#include "plot/picture_target.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where `name` lives, through any symbolic links; nothing for a name that
// cannot be looked up, which the picture cannot then be either.
std::optional<struct stat> identity(const std::string& name) {
  struct stat info;
  if (stat(name.c_str(), &info) != 0) return std::nullopt;
  return info;
}

std::optional<struct stat> diagramIdentity(const std::string& diagram) {
  if (diagram != "-") return identity(diagram);
  struct stat info;
  if (fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info;
}

bool sameFile(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
  return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

}  // namespace

Status checkPictureTarget(const std::string& picture, const std::string& matFile,
                          const std::optional<std::string>& diagram) {
  const std::optional<struct stat> target = identity(picture);
  if (!target) return {};
  if (sameFile(target, identity(matFile))) {
    return Failure{"picture " + picture + " would overwrite the MAT-file"};
  }
  if (diagram && sameFile(target, diagramIdentity(*diagram))) {
    return Failure{"picture " + picture + " would overwrite the diagram file"};
  }
  return {};
}
