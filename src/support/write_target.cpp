#include "support/write_target.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/statfs.h>

#include <cerrno>
#include <vector>

namespace {

// Links followed at most in one name, as many as the kernel follows.
constexpr int kMaxLinks = 40;

// Where the walk stands: the folder reached, and the parts still to walk,
// the next one last.
struct Walk {
  UniqueFd folder;
  std::string folderPath;
  std::vector<std::string> parts;
  int links = 0;
};

// Puts the parts of `text` before those still to walk. A name ending in '/'
// ends in an empty part, which stands for the folder itself.
void pushParts(const std::string& text, std::vector<std::string>& parts) {
  size_t end = text.size();
  for (;;) {
    const size_t slash = end == 0 ? std::string::npos : text.rfind('/', end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    parts.push_back(text.substr(begin, end - begin));
    if (slash == std::string::npos) return;
    end = slash;
    // The leading slash of an absolute name is the start, not a part.
    if (end == 0) return;
  }
}

int startAt(Walk& walk, const std::string& text) {
  const bool absolute = text.front() == '/';
  walk.folder.reset(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (walk.folder.get() < 0) return errno;
  walk.folderPath = absolute ? "/" : "";
  pushParts(text, walk.parts);
  return 0;
}

// Into the folder `part` of the folder reached, which the kernel may reach
// through a link only where `follow` says so.
int enter(Walk& walk, const std::string& part, bool follow) {
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  UniqueFd next(openat(walk.folder.get(), part.c_str(), flags));
  if (next.get() < 0) return errno;
  walk.folder = std::move(next);
  walk.folderPath += part + "/";
  // Text the kernel could not take back: refused as the kernel refuses it.
  return walk.folderPath.size() < PATH_MAX ? 0 : ENAMETOOLONG;
}

// The rule of fs.protected_symlinks = 1.
bool mayFollow(int folder, const struct stat& link) {
  struct stat info;
  if (fstat(folder, &info) != 0) return false;
  const mode_t shared = S_ISVTX | S_IWOTH;
  return (info.st_mode & shared) != shared || link.st_uid == geteuid() ||
         link.st_uid == info.st_uid;
}

bool inProc(int folder) {
  struct statfs info;
  return fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

int readLinkAt(int folder, const std::string& part, std::string& content) {
  for (size_t size = 256;; size *= 2) {
    content.resize(size);
    const ssize_t length = readlinkat(folder, part.c_str(), content.data(), size);
    if (length < 0) return errno;
    if (static_cast<size_t>(length) < size) {
      content.resize(static_cast<size_t>(length));
      return 0;
    }
  }
}

void reached(Walk& walk, const std::string& part, TargetKind kind, const struct stat& info,
             WriteTarget& target) {
  target.kind = kind;
  target.folder = std::move(walk.folder);
  target.folderPath = walk.folderPath;
  target.name = part;
  target.info = info;
}

int walkAll(Walk& walk, WriteTarget& target);

// A regular file the kernel found through a /proc link is replaced under its
// name when the text of the link, which the kernel gives as the file's path,
// still leads to that very file. Not when the file was renamed meanwhile or
// lies out of this process's view: it is then written in place.
bool underItsName(Walk& walk, const std::string& part, const struct stat& file,
                  WriteTarget& target) {
  std::string path;
  if (readLinkAt(walk.folder.get(), part, path) != 0 || path.empty() || path.front() != '/')
    return false;
  Walk named;
  named.links = walk.links;
  WriteTarget found;
  if (startAt(named, path) != 0 || walkAll(named, found) != 0) return false;
  if (found.kind != TargetKind::kRegular || found.info.st_dev != file.st_dev ||
      found.info.st_ino != file.st_ino)
    return false;
  target = std::move(found);
  return true;
}

// The kernel resolves a /proc link. `done` tells that it ended the walk.
int resolveInKernel(Walk& walk, const std::string& part, bool last, bool& done,
                    WriteTarget& target) {
  if (!last) return enter(walk, part, true);
  UniqueFd file(openat(walk.folder.get(), part.c_str(), O_PATH | O_CLOEXEC));
  struct stat info;
  if (file.get() < 0 || fstat(file.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  done = true;
  if (S_ISREG(info.st_mode) && info.st_nlink > 0 && underItsName(walk, part, info, target))
    return 0;
  reached(walk, part, TargetKind::kInPlace, info, target);
  target.kernelLink = true;
  return 0;
}

// Follows the link `part` of the folder reached, if the rule allows it.
int follow(Walk& walk, const std::string& part, const struct stat& link, bool last, bool& done,
           WriteTarget& target) {
  if (++walk.links > kMaxLinks) return ELOOP;
  if (!mayFollow(walk.folder.get(), link)) return EACCES;
  if (inProc(walk.folder.get())) return resolveInKernel(walk, part, last, done, target);
  std::string content;
  if (int error = readLinkAt(walk.folder.get(), part, content)) return error;
  if (content.empty()) return ENOENT;
  // A relative link counts from its own folder, the one reached.
  if (content.front() != '/') {
    pushParts(content, walk.parts);
    return 0;
  }
  std::vector<std::string> rest;
  rest.swap(walk.parts);
  if (int error = startAt(walk, content)) return error;
  walk.parts.insert(walk.parts.begin(), rest.begin(), rest.end());
  return 0;
}

// One part of the name; `done` tells that the walk has ended in the target.
int step(Walk& walk, const std::string& part, bool last, bool& done, WriteTarget& target) {
  if (part.empty() || part == "." || part == "..") {
    if (last) return EISDIR;
    return part == ".." ? enter(walk, part, false) : 0;
  }
  struct stat info;
  if (fstatat(walk.folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT || !last) return errno;
    done = true;
    reached(walk, part, TargetKind::kMissing, {}, target);
    return 0;
  }
  if (S_ISLNK(info.st_mode)) return follow(walk, part, info, last, done, target);
  if (!last) return enter(walk, part, false);
  if (S_ISDIR(info.st_mode)) return EISDIR;
  done = true;
  reached(walk, part, S_ISREG(info.st_mode) ? TargetKind::kRegular : TargetKind::kInPlace, info,
          target);
  return 0;
}

int walkAll(Walk& walk, WriteTarget& target) {
  while (!walk.parts.empty()) {
    const std::string part = std::move(walk.parts.back());
    walk.parts.pop_back();
    bool done = false;
    if (int error = step(walk, part, walk.parts.empty(), done, target)) return error;
    if (done) return 0;
  }
  return EISDIR;  // not reached: the last part always ends the walk
}

}  // namespace

int findWriteTarget(const std::string& name, WriteTarget& target) {
  if (name.empty()) return ENOENT;
  if (name.size() >= PATH_MAX) return ENAMETOOLONG;
  Walk walk;
  if (int error = startAt(walk, name)) return error;
  return walkAll(walk, target);
}

int openInPlace(const WriteTarget& target) {
  // A file without a name is written from its start, as a shell's `>` would.
  const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | (target.kernelLink ? 0 : O_NOFOLLOW) |
                    (S_ISREG(target.info.st_mode) ? O_TRUNC : 0);
  const int fd = openat(target.folder.get(), target.name.c_str(), flags);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
