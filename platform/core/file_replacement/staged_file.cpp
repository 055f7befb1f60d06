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
  linkWay_ = TLinkWay::kNamed;
  hiddenName_.clear();
  int fd = -1;
  if (staging == TStaging::kUnnamedWherePossible) {
    fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && !NoUnnamedFiles(errno)) return -1;
    if (fd >= 0 && !toBeNamed) {
      linkWay_ = TLinkWay::kEmptyPath;  // never linked
      return fd;
    }
  }
  // From here on the file carries a name in the folder at some time: only where the name can
  // be taken away again.
  if (KeepsItsEntries(dirFd)) {
    if (fd >= 0) ::close(fd);
    errno = EPERM;
    return -1;
  }
  if (fd >= 0) {
    // "." exists always: EEXIST says the link would be made, ENOENT that it may not be.
    for (const TLinkWay way : {TLinkWay::kEmptyPath, TLinkWay::kProcFd}) {
      linkWay_ = way;
      if (LinkUnnamed(fd, ".") == EEXIST) return fd;
    }
    linkWay_ = TLinkWay::kNamed;
    ::close(fd);  // cannot be named: a hidden name from the start
  }
  fd = -1;
  const int err = MakeUnderHiddenName(
      targetName, "",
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
  if (linkWay_ == TLinkWay::kNamed && *suffix_ == '\0') return 0;
  const bool unnamed = linkWay_ != TLinkWay::kNamed;
  std::string named;
  const int err = MakeUnderHiddenName(
      targetName_, suffix_, [&](const std::string& name) { return unnamed ? LinkUnnamed(fd, name) : MoveTo(name); },
      named);
  if (err != 0) return err;
  linkWay_ = TLinkWay::kNamed;
  hiddenName_ = std::move(named);
  suffix_ = "";
  return 0;
}

int TStagedFile::RenameOver(const std::string& name) {
  if (::renameat(dirFd_, hiddenName_.c_str(), dirFd_, name.c_str()) != 0) return errno;
  hiddenName_.clear();
  return 0;
}

int TStagedFile::MoveTo(const std::string& name) {
  if (::renameat2(dirFd_, hiddenName_.c_str(), dirFd_, name.c_str(), RENAME_NOREPLACE) == 0) {
    hiddenName_.clear();
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a link, which never replaces either.
  if (::linkat(dirFd_, hiddenName_.c_str(), dirFd_, name.c_str(), 0) != 0) return errno;
  (void)Remove();
  hiddenName_.clear();
  return 0;
}

int TStagedFile::LinkAs(int fd, const std::string& name) {
  if (linkWay_ == TLinkWay::kNamed) return MoveTo(name);
  const int err = LinkUnnamed(fd, name);
  if (err == 0) linkWay_ = TLinkWay::kNamed;
  return err;
}

int TStagedFile::Remove() {
  if (hiddenName_.empty()) return 0;
  if (::unlinkat(dirFd_, hiddenName_.c_str(), 0) != 0 && errno != ENOENT) return errno;
  hiddenName_.clear();
  return 0;
}

bool KeptPrivate(int fd, const struct stat& standsFor, mode_t& mode) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  mode = st.st_mode & 07777;
  const mode_t others = st.st_mode & 07, group = (st.st_mode >> 3) & 07;
  const mode_t targetOthers = standsFor.st_mode & 07, targetGroup = (standsFor.st_mode >> 3) & 07;
  const bool owner = st.st_uid == ::geteuid() || st.st_uid == standsFor.st_uid;
  const bool groupAsTarget = (group & ~targetOthers) == 0 || (st.st_gid == standsFor.st_gid && (group & ~targetGroup) == 0);
  return owner && (others & ~targetOthers) == 0 && groupAsTarget;
}

std::string NotKeptPrivate(mode_t mode) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
  return std::string("does not keep a file private (one made there for its user alone has mode ") + octal + ")";
}
