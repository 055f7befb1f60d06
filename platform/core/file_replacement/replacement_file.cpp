#include "platform/core/file_replacement/replacement_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/file_io.h"
#include "platform/core/file_replacement/folder.h"
#include "platform/core/file_replacement/in_place_copy.h"
#include "platform/core/scope_exit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char kFileMayNotBeWritten[] = "The file may not be written";
constexpr const char kNameTaken[] = "Another file has taken its name meanwhile";
constexpr const char kAclName[] = "system.posix_acl_access";

std::string FolderRefusesNewFiles(const std::string& folder) {
  return "The folder \"" + folder + "\" refuses new files";
}

std::string FolderKeepsItsFiles(const std::string& folder) {
  return "The folder \"" + folder + "\" refuses to remove or rename the files in it (append-only)";
}

bool Full(int err) { return err == ENOSPC || err == EDQUOT; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void CloseIfOpen(int fd) {
  if (fd >= 0) ::close(fd);
}

// Whether a file or link owned by `owner` lies in a folder that the system protects from the
// users who do not own it: sticky and writable by all (/tmp), owned by someone else.
bool InProtectedFolder(const std::string& path, uid_t owner) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  struct stat folder {};
  if (ec || ::stat(absolute.parent_path().c_str(), &folder) != 0) return false;
  return owner != ::geteuid() && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && folder.st_uid != owner;
}

// For the messages and the look at an append-only folder before the open (the open itself is
// the kernel's): the folder in which the links from `path` ask for a missing file. Empty when
// it cannot be told.
std::string FolderOfMissingFile(std::string path) {
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fs::path(path).parent_path().string();
    if (!S_ISLNK(st.st_mode)) return "";
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return "";
    path = to.is_absolute() ? to.string() : (fs::path(path).parent_path() / to).string();
  }
  return "";
}

// The error of an open that the system refused (err), said in words where the words are known.
[[noreturn]] void RaiseRefusedOpen(const std::string& fileName, const std::string& fullPath, int err) {
  struct stat st {};
  const bool named = ::lstat(fileName.c_str(), &st) == 0;
  if (err == ENXIO && named && S_ISFIFO(st.st_mode)) throw EFCreateError(fullPath, "Nobody reads the pipe", err);
  if (!IsRefusal(err)) throw EFCreateError(fullPath, err);
  if (!named) throw EFCreateError(fullPath, FolderRefusesNewFiles(fs::path(fullPath).parent_path().string()), err);
  if (S_ISLNK(st.st_mode)) {
    if (InProtectedFolder(fileName, st.st_uid)) {
      throw EFCreateError(fullPath, "The link belongs to another user of a shared folder, and the system follows no such link", err);
    }
    struct stat to {};
    if (::stat(fileName.c_str(), &to) != 0 && errno == ENOENT) {
      const std::string folder = FolderOfMissingFile(fileName);
      if (!folder.empty()) throw EFCreateError(fullPath, FolderRefusesNewFiles(folder), err);
    }
    throw EFCreateError(fullPath, kFileMayNotBeWritten, err);
  }
  if ((S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) && InProtectedFolder(fileName, st.st_uid)) {
    throw EFCreateError(fullPath, "The file belongs to another user of a shared folder, and the system lets no one else write it there", err);
  }
  throw EFCreateError(fullPath, kFileMayNotBeWritten, err);
}

// Refuses, before the open could make it, a file in a folder that keeps its entries
// (append-only): an export that failed could not take it away again. Only where nothing has
// the name, or a dangling link asks for a missing file (in the folder the link leads to); in
// such a folder no entry found here can have gone by the time of the open.
void RefuseAFileThatCouldNotBeTakenBack(const std::string& fileName, const std::string& fullPath) {
  struct stat st {};
  std::string folder;
  if (::lstat(fileName.c_str(), &st) != 0) {
    std::error_code ec;
    if (errno != ENOENT) return;  // the open says what is wrong
    folder = fs::absolute(fileName, ec).parent_path().string();
  } else if (S_ISLNK(st.st_mode) && ::stat(fileName.c_str(), &st) != 0 && errno == ENOENT) {
    folder = FolderOfMissingFile(fileName);
  }
  if (folder.empty()) return;
  const int dirFd = OpenFolder(folder);
  if (dirFd < 0) return;
  const bool keeps = KeepsItsEntries(dirFd);
  ::close(dirFd);
  if (keeps) {
    throw EFCreateError(fullPath, FolderKeepsItsFiles(folder) + ", so an export that failed could not take its new file away",
                        EPERM);
  }
}

// The file a plain write would write, opened as a plain write opens it but never emptied and
// never waited for. `made` says whether this open made it.
int OpenAsAPlainWrite(const std::string& fileName, const std::string& fullPath, bool& made) {
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  made = false;
  RefuseAFileThatCouldNotBeTakenBack(fileName, fullPath);
  int fd = ::open(fileName.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) {
    made = true;
    return fd;
  }
  if (errno != EEXIST) RaiseRefusedOpen(fileName, fullPath, errno);
  // Something has the name: a file, or a link, which the kernel follows (and which, dangling,
  // makes the file it names).
  struct stat before {};
  const bool dangling = ::stat(fileName.c_str(), &before) != 0 && errno == ENOENT;
  fd = ::open(fileName.c_str(), kFlags | O_CREAT, 0666);
  if (fd < 0) RaiseRefusedOpen(fileName, fullPath, errno);
  struct stat st {};
  if (dangling && ::fstat(fd, &st) == 0) {
    made = S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size == 0 && st.st_nlink == 1;
  }
  return fd;
}

// The folder whose entry holds the file open as fd, checked by device and inode: the given
// name's own folder, else the folder the kernel reports for the open file (where the name is
// a link). -1 when neither holds it (it stays unknown).
int LocateInFolder(const std::string& fileName, int fd, const struct stat& st, std::string& folder, std::string& name) {
  auto holds = [&](const fs::path& path) {
    folder = path.parent_path().string();
    name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return -1;
    const int dirFd = OpenFolder(folder);
    if (dirFd < 0) return -1;
    struct stat entry {};
    if (::fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(entry, st)) return dirFd;
    ::close(dirFd);
    return -1;
  };
  std::error_code ec;
  // Not normalized: ".." after a link is the parent of where the link led, as the system reads it.
  const fs::path given = fs::absolute(fileName, ec);
  if (!ec) {
    if (const int dirFd = holds(given); dirFd >= 0) return dirFd;
  }
  const fs::path reported = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (!ec && reported.is_absolute()) {
    if (const int dirFd = holds(reported); dirFd >= 0) return dirFd;
  }
  folder.clear();
  name = given.filename().string();
  return -1;
}

// Removes the file the start made, while the folder's entry `name` holds it and it is still
// empty (nothing of anyone else's is ever removed).
void RemoveIfStillTheMadeFile(int folderFd, const std::string& name, const struct stat& made) {
  struct stat entry {};
  if (folderFd >= 0 && ::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(entry, made) &&
      entry.st_size == 0) {
    ::unlinkat(folderFd, name.c_str(), 0);
  }
}

// Inode flags (chattr) that a file keeps through a plain write and that a new file would not
// take from it: a difference in any of them keeps the file, so it is copied into.
constexpr int kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL | FS_APPEND_FL |
                           FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                           FS_NOCOW_FL | FS_PROJINHERIT_FL;
int InodeFlags(int fd) {
  int flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags & kKeptFlags : 0;
}

// The names of the file's extended attributes (those the user may see); false when they
// cannot be listed.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(static_cast<size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;
  }
  for (size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty()) names.push_back(name);
  }
  return true;
}

// The value of an attribute: 0, or the errno (ENODATA: none).
int AttributeValue(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

}  // namespace

struct TReplacementFileStream::TPrepared {
  std::string fullPath;  // the target as errors name it
  int fd = -1;           // what the stream writes: the staged file, or the target written straight
  int targetFd = -1;
  struct stat found {};
  bool made = false;
  bool pipe = false;
  int folderFd = -1;
  std::string folder;
  std::string name;
  int stagingFd = -1;
  std::string stagingFolder;
  TStaging staging = TStaging::kUnnamedWherePossible;
  TStagedFile staged;
};

TReplacementFileStream::TPrepared TReplacementFileStream::Prepare(const std::string& fileName, TStaging staging) {
  TPrepared p;
  p.staging = staging;
  p.fullPath = FullPath(fileName);
  if (fs::path(p.fullPath).filename().empty()) throw EFCreateError(p.fullPath, EISDIR);  // "folder/"
  bool ready = false;
  ScopeExit undoUnlessReady([&] {
    if (ready) return;
    p.staged.Remove();
    if (p.made) RemoveIfStillTheMadeFile(p.folderFd, p.name, p.found);
    if (p.fd != p.targetFd) CloseIfOpen(p.fd);
    CloseIfOpen(p.targetFd);
    CloseIfOpen(p.folderFd);
    CloseIfOpen(p.stagingFd);
  });

  p.targetFd = OpenAsAPlainWrite(fileName, p.fullPath, p.made);
  if (::fstat(p.targetFd, &p.found) != 0) throw EFCreateError(p.fullPath, errno);
  if (S_ISDIR(p.found.st_mode)) throw EFCreateError(p.fullPath, EISDIR);
  if (!S_ISREG(p.found.st_mode)) {
    // A pipe or a device: nothing to keep, nothing to rename over; written straight.
    p.fd = p.targetFd;
    p.targetFd = -1;
    p.pipe = S_ISFIFO(p.found.st_mode) || S_ISSOCK(p.found.st_mode);
    ready = true;
    return p;
  }

  p.folderFd = LocateInFolder(fileName, p.targetFd, p.found, p.folder, p.name);
  mode_t mode = 0;
  if (p.folderFd >= 0) {
    p.fd = p.staged.Create(p.folderFd, p.name, staging, true);
    if (p.fd < 0 && !IsRefusal(errno)) throw EFCreateError(p.fullPath, errno);
    if (p.fd >= 0 && !KeptPrivate(p.fd, p.found, mode)) {
      throw EFCreateError(p.fullPath, "The folder \"" + p.folder + "\" " + NotKeptPrivate(mode), EPERM);
    }
  }
  if (p.fd < 0) {
    // A writable file in a folder that refuses new files, or keeps them (append-only), or one
    // not known: the bytes wait in the temporary folder and are copied into the file in place.
    const std::string beside = p.folderFd < 0                  ? "The bytes cannot wait beside the file"
                               : KeepsItsEntries(p.folderFd) ? FolderKeepsItsFiles(p.folder)
                                                               : FolderRefusesNewFiles(p.folder);
    p.stagingFolder = TemporaryFolderPath();
    const std::string temp = "the temporary folder \"" + p.stagingFolder + "\"";
    p.stagingFd = OpenFolder(p.stagingFolder);
    if (p.stagingFd >= 0) p.fd = p.staged.Create(p.stagingFd, p.name, staging, false);
    if (p.fd < 0) {
      const int err = errno;
      throw EFCreateError(p.fullPath, beside + ", and " + temp + (Full(err) ? " is full" : " cannot take the bytes"),
                          err);
    }
    if (!KeptPrivate(p.fd, p.found, mode)) {
      throw EFCreateError(p.fullPath, beside + ", and " + temp + " " + NotKeptPrivate(mode), EPERM);
    }
  }
  ready = true;
  return p;
}

TReplacementFileStream::TReplacementFileStream(const std::string& fileName, TStaging staging)
    : TReplacementFileStream(Prepare(fileName, staging)) {}

TReplacementFileStream::TReplacementFileStream(TPrepared p)
    : TFileStream(std::move(p.fullPath), p.fd, p.targetFd < 0),
      targetFd_(p.targetFd),
      found_(p.found),
      made_(p.made),
      pipe_(p.pipe),
      folderFd_(p.folderFd),
      folder_(std::move(p.folder)),
      name_(std::move(p.name)),
      stagingFd_(p.stagingFd),
      stagingFolder_(std::move(p.stagingFolder)),
      staging_(p.staging),
      staged_(std::move(p.staged)) {}

TReplacementFileStream::~TReplacementFileStream() {
  Abandon();
  CloseIfOpen(targetFd_);
  CloseIfOpen(folderFd_);
  CloseIfOpen(stagingFd_);
}

void TReplacementFileStream::Abandon() {
  if (targetFd_ < 0 || done_) return;  // written straight, or placed
  done_ = true;
  Discard();
  staged_.Remove();
  if (made_) RemoveIfStillTheMadeFile(folderFd_, name_, found_);
}

std::string TReplacementFileStream::WriteObstacle(int errnum) const {
  if (stagingFd_ >= 0 && Full(errnum)) return "The temporary folder \"" + stagingFolder_ + "\" is full";
  if (pipe_ && errnum == EPIPE) return "The pipe's reader has gone";
  if (errnum == ETIMEDOUT && targetFd_ < 0) {
    return std::string(pipe_ ? "The pipe's reader" : "The device") + " has taken nothing for " +
           std::to_string((WriteStallLimitMs() + 999) / 1000) + " s";
  }
  return {};
}

std::string TReplacementFileStream::StagedPath() const {
  return (stagingFd_ >= 0 ? stagingFolder_ : folder_) + "/" + staged_.HiddenName();
}

void TReplacementFileStream::RaiseObstacle(const std::string& obstacle, int errnum) {
  std::string message = "Cannot write file \"" + FileName() + "\". " + (obstacle.empty() ? "" : obstacle + ": ") +
                        std::strerror(errnum);
  if (const int err = staged_.Remove()) {
    message += ". Its new bytes are left in \"" + StagedPath() + "\" (" + std::strerror(err) + ")";
  }
  throw EWriteError(message);
}

TReplacementSeams& ReplacementSeamsForTests() {
  static TReplacementSeams seams{nullptr};
  return seams;
}

bool TReplacementFileStream::MayBeRenamedOver(const struct stat& target) const {
  // (A file of the user's own that has lost its name meanwhile, no link left, is decided on as
  // one with its link: its name, when still free, takes the new file.)
  return stagingFd_ < 0 && folderFd_ >= 0 && S_ISREG(target.st_mode) && target.st_uid == ::geteuid() &&
         target.st_nlink <= 1;
}

void TReplacementFileStream::Commit() {
  if (targetFd_ < 0 || done_) {
    Close();  // straight to the target, or committed already
    return;
  }
  // Whatever step fails, the staged file goes and the target stays as it was.
  ScopeExit abandonUnlessDone([this] { Abandon(); });
  Flush();
  struct stat target {};
  if (::fstat(targetFd_, &target) != 0) RaiseObstacle("", errno);
  if (!MayBeRenamedOver(target)) {
    CopyIntoTarget();
    return;
  }
  // The staged bytes go to the disk first (the longest step); the decision is made again on
  // the target as it is after it.
  Sync();
  if (::fstat(targetFd_, &target) != 0) RaiseObstacle("", errno);
  if (!MayBeRenamedOver(target) || !TakesThePlaceOf(target)) {
    CopyIntoTarget();
    return;
  }
  const TReplacementSeams& seams = ReplacementSeamsForTests();
  if (seams.at) seams.at(TCommitMoment::kDecided);
  // The name must still hold the file decided on, and the file be as it was decided on; then
  // the staged file is linked under its hidden name and renamed over it at once (a kill
  // between those two leaves it under the hidden name).
  struct stat entry {};
  int err = 0;
  if (::fstatat(folderFd_, name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) RaiseObstacle("", errno);
    err = staged_.LinkAs(Handle(), name_);  // free again: made anew, failing when taken
    if (err == EEXIST) RaiseObstacle(kNameTaken, err);
  } else if (!SameFile(entry, found_)) {
    RaiseObstacle(kNameTaken, EEXIST);
  } else {
    struct stat now {};
    if (::fstat(targetFd_, &now) != 0) RaiseObstacle("", errno);
    if (now.st_nlink != target.st_nlink || now.st_uid != target.st_uid || now.st_gid != target.st_gid ||
        now.st_mode != target.st_mode) {
      CopyIntoTarget();  // a link, owner, group or mode given to it meanwhile: it keeps them
      return;
    }
    if ((err = staged_.Name(Handle())) != 0) RaiseObstacle("", err);
    if (seams.at) seams.at(TCommitMoment::kLinked);
    err = staged_.RenameOver(name_);
    if (err == EBUSY && staged_.Remove() == 0) {
      // A file mounted over the name (a bind mount) cannot be renamed over: written in place.
      CopyIntoTarget();
      return;
    }
  }
  if (err != 0) RaiseObstacle("", err);
  done_ = true;
  // The rename is on the disk only when the folder is: an old file must not come back after
  // a power cut. The bytes are in place already, so a refused sync is not reported as a
  // failed export.
  (void)::fsync(folderFd_);
  Discard();
}

bool TReplacementFileStream::TakesThePlaceOf(const struct stat& target) {
  if ((target.st_mode & 07000) != 0) return false;  // set-id and sticky bits: a write decides what stays
  struct statx mount {};
  if (::statx(targetFd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &mount) == 0 &&
      (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
    return false;  // a file mounted over the name
  }
  const int staged = Handle();
  if (InodeFlags(targetFd_) != InodeFlags(staged)) return false;
  struct stat now {};
  if (::fstat(staged, &now) != 0) return false;
  // Group first, while only the user can read the file; then the mode and the ACL. Giving a
  // group the user is no member of is refused (EPERM): the file is then copied into.
  if (now.st_gid != target.st_gid && ::fchown(staged, static_cast<uid_t>(-1), target.st_gid) != 0) return false;
  // The ACL exactly: the target's, or none (the staged file may have inherited one from the
  // folder's default ACL).
  std::string acl;
  const int aclErr = AttributeValue(targetFd_, kAclName, acl);
  if (aclErr != 0 && aclErr != ENODATA && aclErr != ENOTSUP) return false;
  if (aclErr != 0) {
    if (::fremovexattr(staged, kAclName) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
    if (::fchmod(staged, target.st_mode & 07777) != 0) return false;
  } else if (::fchmod(staged, target.st_mode & 07777) != 0 ||
             ::fsetxattr(staged, kAclName, acl.data(), acl.size(), 0) != 0) {
    return false;
  }
  // The other attributes: `user.*` copied, any other the same on both already.
  std::vector<std::string> targetNames, stagedNames;
  if (!AttributeNames(targetFd_, targetNames)) return false;
  std::string value, stagedValue;
  for (const std::string& name : targetNames) {
    if (name == kAclName) continue;
    if (AttributeValue(targetFd_, name, value) != 0) return false;
    if (name.rfind("user.", 0) == 0) {
      if (::fsetxattr(staged, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    } else if (AttributeValue(staged, name, stagedValue) != 0 || stagedValue != value) {
      return false;
    }
  }
  if (!AttributeNames(staged, stagedNames)) return false;
  for (const std::string& name : stagedNames) {
    if (std::find(targetNames.begin(), targetNames.end(), name) == targetNames.end()) return false;
  }
  return ::fstat(staged, &now) == 0 && now.st_mode == target.st_mode && now.st_gid == target.st_gid;
}

void TReplacementFileStream::CopyIntoTarget() {
  const TInPlaceTarget target{targetFd_, folderFd_, folder_, name_, staging_};
  const TInPlaceCopyResult copied = CopyIntoPlace(Handle(), Size(), target);
  if (copied.error != 0) RaiseObstacle(copied.obstacle, copied.error);
  done_ = true;
  Discard();
  if (!copied.leftBackup.empty()) {
    warning_ = "The file \"" + FileName() + "\" is written, but the copy of its old bytes \"" + copied.leftBackup +
               "\" could not be removed: " + std::strerror(copied.leftError);
  }
  if (const int err = staged_.Remove()) {
    warning_ += std::string(warning_.empty() ? "" : "\n") + "The file \"" + FileName() +
                "\" is written, but the staged copy of its new bytes \"" + StagedPath() + "\" could not be removed: " +
                std::strerror(err);
  }
}
