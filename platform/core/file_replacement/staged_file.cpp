#include "platform/core/file_replacement/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/file_replacement/folder.h"

namespace {

// The errors by which a file system says it has no unnamed files (an older kernel's open
// takes O_TMPFILE for O_DIRECTORY and gives EISDIR).
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS; }

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int TStagedFile::LinkUnnamed(int fd, const std::string& name) const {
  const int r = linkWay_ == TLinkWay::kEmptyPath
                    ? ::linkat(fd, "", dirFd_, name.c_str(), AT_EMPTY_PATH)
                    : ::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW);
  return r == 0 ? 0 : errno;
}

int TStagedFile::Create(int dirFd, const std::string& targetName, TStaging staging, bool toBeNamed,
                        const char* suffix) {
  dirFd_ = dirFd;
  targetName_ = targetName;
  suffix_ = suffix;
  if (staging == TStaging::kUnnamedWherePossible) {
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && !NoUnnamedFiles(errno)) return -1;
    if (fd >= 0) {
      if (!toBeNamed) {
        linkWay_ = TLinkWay::kEmptyPath;  // never linked
        return fd;
      }
      // "." exists always: EEXIST says the link would be made, ENOENT that it may not be.
      for (const TLinkWay way : {TLinkWay::kEmptyPath, TLinkWay::kProcFd}) {
        linkWay_ = way;
        if (LinkUnnamed(fd, ".") == EEXIST) return fd;
      }
      linkWay_ = TLinkWay::kNamed;
      ::close(fd);  // cannot be named: a hidden name from the start
    }
  }
  int fd = -1;
  const int err = MakeUnderHiddenName(
      targetName, suffix_,
      [&](const std::string& name) {
        fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd >= 0 ? 0 : errno;
      },
      hiddenName_);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return fd;
}

int TStagedFile::Name(int fd) {
  if (linkWay_ == TLinkWay::kNamed) return 0;
  const int err = MakeUnderHiddenName(
      targetName_, suffix_, [&](const std::string& name) { return LinkUnnamed(fd, name); }, hiddenName_);
  if (err == 0) linkWay_ = TLinkWay::kNamed;
  return err;
}

int TStagedFile::RenameOver(const std::string& name) {
  if (::renameat(dirFd_, hiddenName_.c_str(), dirFd_, name.c_str()) != 0) return errno;
  hiddenName_.clear();
  return 0;
}

int TStagedFile::LinkAs(int fd, const std::string& name) {
  if (linkWay_ != TLinkWay::kNamed) {
    const int err = LinkUnnamed(fd, name);
    if (err == 0) linkWay_ = TLinkWay::kNamed;
    return err;
  }
  if (::renameat2(dirFd_, hiddenName_.c_str(), dirFd_, name.c_str(), RENAME_NOREPLACE) == 0) {
    hiddenName_.clear();
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a link, which never replaces either.
  if (::linkat(dirFd_, hiddenName_.c_str(), dirFd_, name.c_str(), 0) != 0) return errno;
  Remove();
  return 0;
}

void TStagedFile::Remove() {
  if (hiddenName_.empty()) return;
  ::unlinkat(dirFd_, hiddenName_.c_str(), 0);
  hiddenName_.clear();
}
