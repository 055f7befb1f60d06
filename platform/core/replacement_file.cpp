#include "platform/core/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/core/in_place_copy.h"
#include "platform/core/scope_exit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char kFileMayNotBeWritten[] = "The file may not be written";

std::string FolderRefusesNewFiles(const std::string& folder) {
  return "The folder \"" + folder + "\" refuses new files";
}

// The errors by which a folder refuses a new file, or a file a write: the user's rights, or
// a file system mounted read-only.
bool IsRefusal(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Follows symbolic links from `path` to the file they name, as opening the path would (at
// most 40 of them). Gives 0 with the named file's path in `path` and its status in `st`
// (`exists` false when nothing has that name: a dangling link names a file to make), or the
// errno.
int FollowLinks(std::string& path, struct stat& st, bool& exists) {
  for (int links = 0;; ++links) {
    if (::lstat(path.c_str(), &st) != 0) {
      exists = false;
      return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return 0;
    }
    if (links == 40) return ELOOP;
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return ec.value();
    path = to.is_absolute() ? to.string() : (fs::path(path).parent_path() / to).string();
  }
}

// Opens a folder for the *at calls and for its sync. A folder that may be entered but not
// listed still takes new files: it is opened for the calls only (it cannot be synced then).
int OpenFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// The process's umask, read without changing it (/proc/self/status; the umask call, which
// must set it to read it, only where that is missing).
mode_t ProcessUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Whether the file has an access ACL, which a renamed new file would not have. An answer
// other than "none" or "not supported" counts as one: the copy in place keeps it either way.
bool HasAcl(const std::string& path) {
  if (::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0) return true;
  return errno != ENODATA && errno != ENOTSUP;
}

void CloseIfOpen(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

TReplacementFileStream::TPrepared TReplacementFileStream::Prepare(const std::string& fileName, TStaging staging) {
  TPrepared p;
  p.fullPath = FullPath(fileName);
  if (fs::path(p.fullPath).filename().empty()) throw EFCreateError(p.fullPath, EISDIR);  // "folder/"
  bool ready = false;
  ScopeExit closeUnlessReady([&] {
    if (ready) return;
    CloseIfOpen(p.fd);
    CloseIfOpen(p.folderFd);
    CloseIfOpen(p.stagingFd);
  });

  std::string path = fileName;
  struct stat st {};
  bool exists = false;
  if (const int err = FollowLinks(path, st, exists)) throw EFCreateError(p.fullPath, err);
  if (exists && S_ISDIR(st.st_mode)) throw EFCreateError(p.fullPath, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe: nothing to keep, nothing to rename over.
    p.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (p.fd < 0) throw EFCreateError(p.fullPath, errno);
    p.straight = true;
    ready = true;
    return p;
  }
  // An existing file that may not be written stays so: the export is refused as a write into
  // it would be.
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    const int err = errno;
    if (IsRefusal(err)) throw EFCreateError(p.fullPath, kFileMayNotBeWritten, err);
    throw EFCreateError(p.fullPath, err);
  }

  // Not normalized: ".." after a link is the parent of where the link led, as the system reads it.
  std::error_code ec;
  const fs::path named = fs::absolute(path, ec);
  if (ec) throw EFCreateError(p.fullPath, ec.value());
  p.name = named.filename().string();
  if (p.name.empty()) throw EFCreateError(p.fullPath, EISDIR);  // a link to "folder/"
  p.folder = named.parent_path().string();
  p.folderFd = OpenFolder(p.folder);
  if (p.folderFd < 0) throw EFCreateError(p.fullPath, errno);

  p.fd = p.staged.Create(p.folderFd, p.name, staging);
  if (p.fd < 0) {
    const int err = errno;
    if (!IsRefusal(err)) throw EFCreateError(p.fullPath, err);
    if (!exists) throw EFCreateError(p.fullPath, FolderRefusesNewFiles(p.folder), err);
    // A writable file in a folder that refuses new files: the bytes wait in the temporary
    // folder and are copied into the file in place.
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    p.stagingFd = OpenFolder(temp.string());
    if (p.stagingFd >= 0) p.fd = p.staged.Create(p.stagingFd, p.name, staging);
    if (p.fd < 0) {
      throw EFCreateError(
          p.fullPath,
          FolderRefusesNewFiles(p.folder) + ", nor can the temporary folder \"" + temp.string() + "\" take them",
          errno);
    }
  }
  ready = true;
  return p;
}

TReplacementFileStream::TReplacementFileStream(const std::string& fileName, TStaging staging)
    : TReplacementFileStream(Prepare(fileName, staging)) {}

TReplacementFileStream::TReplacementFileStream(TPrepared prepared)
    : TFileStream(std::move(prepared.fullPath), prepared.fd),
      straight_(prepared.straight),
      folderFd_(prepared.folderFd),
      folder_(std::move(prepared.folder)),
      name_(std::move(prepared.name)),
      stagingFd_(prepared.stagingFd),
      staged_(std::move(prepared.staged)) {}

TReplacementFileStream::~TReplacementFileStream() {
  RemoveStagedFile();
  CloseIfOpen(folderFd_);
  CloseIfOpen(stagingFd_);
}

void TReplacementFileStream::RemoveStagedFile() {
  if (straight_ || done_) return;
  Discard();
  staged_.Remove();
  done_ = true;
}

void TReplacementFileStream::RaiseObstacle(const std::string& obstacle, int errnum) const {
  throw EWriteError("Cannot write file \"" + FileName() + "\". " + obstacle + ": " + std::strerror(errnum));
}

void TReplacementFileStream::Commit() {
  if (straight_ || done_) {
    Close();  // straight to the target, or committed already
    return;
  }
  // Whatever step fails, the staged file goes and the target stays as it was.
  ScopeExit removeStagedFile([this] { RemoveStagedFile(); });
  Flush();
  struct stat target {};
  if (::fstatat(folderFd_, name_.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) RaiseWriteError(errno);
    // No file of that name: the staged file becomes it, with the mode of any new file.
    if (stagingFd_ >= 0) RaiseObstacle(FolderRefusesNewFiles(folder_), EACCES);
    (void)::fchmod(Handle(), 0666 & ~ProcessUmask());
  } else if (!TakesThePlaceOf(target)) {
    CopyIntoTarget();
    return;
  }
  Sync();
  if (const int err = staged_.Place(Handle(), folderFd_, name_)) RaiseWriteError(err);
  done_ = true;
  // The rename is on the disk only when the folder is: an old file must not come back after
  // a power cut. The bytes are in place already, so a refused sync is not reported as a
  // failed export.
  (void)::fsync(folderFd_);
  Discard();
}

bool TReplacementFileStream::TakesThePlaceOf(const struct stat& target) {
  if (stagingFd_ >= 0 || !S_ISREG(target.st_mode)) return false;
  if (target.st_uid != ::geteuid() || target.st_nlink != 1) return false;
  if ((target.st_mode & 07000) != 0) return false;  // set-id and sticky bits: a write decides what stays
  if (HasAcl(folder_ + "/" + name_)) return false;
  struct stat staged {};
  if (::fstat(Handle(), &staged) != 0) return false;
  // Group first, while only the user can read the file; then the mode. Giving a group the
  // user is no member of is refused (EPERM): the file is then copied into.
  if (staged.st_gid != target.st_gid && ::fchown(Handle(), static_cast<uid_t>(-1), target.st_gid) != 0) return false;
  return ::fchmod(Handle(), target.st_mode & 0777) == 0;
}

void TReplacementFileStream::CopyIntoTarget() {
  // Opened as a plain write opens it (a link that has taken the name meanwhile is followed),
  // but never made: a target that went away is not made again here.
  const int to = ::openat(folderFd_, name_.c_str(), O_WRONLY | O_CLOEXEC);
  if (to < 0) {
    if (IsRefusal(errno)) RaiseObstacle(kFileMayNotBeWritten, errno);
    RaiseWriteError(errno);
  }
  ScopeExit closeTarget([to] { ::close(to); });
  const TInPlaceCopyResult copied = CopyIntoPlace(Handle(), to, Size());
  if (copied.error == 0) return;
  // Past the reservation only the device fails; the user must not take the old bytes for kept.
  if (copied.touched) RaiseObstacle("The file is left partly written", copied.error);
  RaiseWriteError(copied.error);
}
