#include "platform/core/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace {

// A hidden name for a file beside `target`: "." and the target's name (cut so that the whole
// stays far below the system's 255-byte limit), "." and six random letters or digits.
std::string HiddenNameFor(const std::string& target) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string name = "." + target.substr(0, 200) + ".";
  for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
  return name;
}

// The errors by which a file system says it has no unnamed files (an older kernel's open
// takes O_TMPFILE for O_DIRECTORY and gives EISDIR).
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS; }

// Links the unnamed file open as fd under `name` in the folder dirFd: 0 or the errno. Through
// /proc/self/fd, which any user may; AT_EMPTY_PATH where /proc is missing (it needs a
// privilege that root has).
int LinkUnnamed(int fd, int dirFd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  return ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace

int TStagedFile::Create(int dirFd, const std::string& targetName, TStaging staging) {
  dirFd_ = dirFd;
  if (staging == TStaging::kUnnamedWherePossible) {
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || !NoUnnamedFiles(errno)) {
      unnamed_ = fd >= 0;
      return fd;
    }
  }
  for (int attempt = 0;; ++attempt) {
    std::string name = HiddenNameFor(targetName);
    const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      hiddenName_ = std::move(name);
      return fd;
    }
    if (errno != EEXIST || attempt == 100) return -1;
  }
}

int TStagedFile::Place(int fd, int dirFd, const std::string& name) {
  if (unnamed_) {
    const int linked = LinkUnnamed(fd, dirFd, name);
    if (linked != EEXIST) {
      if (linked == 0) unnamed_ = false;
      return linked;
    }
    for (int attempt = 0;; ++attempt) {
      std::string hidden = HiddenNameFor(name);
      const int err = LinkUnnamed(fd, dirFd, hidden);
      if (err == 0) {
        unnamed_ = false;
        dirFd_ = dirFd;
        hiddenName_ = std::move(hidden);
        break;
      }
      if (err != EEXIST || attempt == 100) return err;
    }
  }
  if (::renameat(dirFd_, hiddenName_.c_str(), dirFd, name.c_str()) != 0) return errno;
  hiddenName_.clear();
  return 0;
}

void TStagedFile::Remove() {
  if (hiddenName_.empty()) return;
  ::unlinkat(dirFd_, hiddenName_.c_str(), 0);
  hiddenName_.clear();
}
