#include "platform/core/file_replacement/in_place_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/file_replacement/folder.h"
#include "platform/core/file_replacement/staged_file.h"
#include "platform/core/scope_exit.h"

namespace {

constexpr std::int64_t kBlock = 1 << 20;

// Whether copy_file_range cannot copy between these two files at all (another file system,
// a kernel without it): the bytes then go through a buffer.
bool NoKernelCopy(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF;
}

// Copies `size` bytes from the start of `from` to the start of `to`, a block at a time (in
// the kernel where it can): 0, or the errno. `afterBlock` is called after each block.
int CopyBytes(int from, int to, std::int64_t size, void (*afterBlock)(std::int64_t)) {
  std::int64_t offset = 0;
  bool kernelCopy = true;
  std::vector<char> buffer;
  while (offset < size) {
    const size_t want = static_cast<size_t>(std::min(kBlock, size - offset));
    if (kernelCopy) {
      off_t in = static_cast<off_t>(offset), out = static_cast<off_t>(offset);
      const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
      if (n > 0) {
        offset += n;
        if (afterBlock) afterBlock(offset);
        continue;
      }
      if (n == 0) return EIO;  // the source is shorter than it said
      if (errno == EINTR) continue;
      if (!NoKernelCopy(errno)) return errno;
      kernelCopy = false;
    }
    if (buffer.empty()) buffer.resize(static_cast<size_t>(std::min(kBlock, size)));
    const ssize_t got = ::pread(from, buffer.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;
    if (const int err = WriteFully(to, buffer.data(), static_cast<size_t>(got), static_cast<off_t>(offset))) {
      return err;
    }
    offset += got;
    if (afterBlock) afterBlock(offset);
  }
  return 0;
}

// Takes the exclusive lock of the file, waiting for another holder at most the seam's time:
// 0, or EWOULDBLOCK. A file system without locks is copied into without one.
int Lock(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(InPlaceCopySeamsForTests().lockWaitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return 0;  // ENOLCK, EINVAL: no locks here
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The target open for reading, the same file as `st`: through /proc/self/fd (the kernel
// reopens the very file, checking the right to read it), else by its name in its folder.
// Not updating its access time where the writer owns it. -1 with errno set when it may not
// be read.
int OpenForReading(const TInPlaceTarget& t, const struct stat& st) {
  const std::string self = "/proc/self/fd/" + std::to_string(t.fd);
  auto open = [&](int flags) {
    int fd = ::open(self.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(self.c_str(), flags);
    if (fd < 0 && errno == ENOENT && t.folderFd >= 0) {
      fd = ::openat(t.folderFd, t.name.c_str(), flags | O_NOATIME | O_NOFOLLOW);
      if (fd < 0 && errno == EPERM) fd = ::openat(t.folderFd, t.name.c_str(), flags | O_NOFOLLOW);
    }
    return fd;
  };
  const int fd = open(O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !SameFile(now, st)) {
    ::close(fd);
    errno = ESTALE;
    return -1;
  }
  return fd;
}

// The private backup of the old bytes: an unnamed file (where the file system has them) that
// takes its hidden name only once it holds them whole, so that a kill while it is filled
// leaves nothing, and a backup found by its name is always whole.
struct TBackup {
  int fd = -1;
  int dirFd = -1;
  bool ownDirFd = false;
  std::string folder;
  TStagedFile file;

  std::string Path() const { return folder + "/" + file.HiddenName(); }
  void Remove() {
    if (fd < 0) return;
    file.Remove();
    Close();
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (ownDirFd) ::close(dirFd);
    ownDirFd = false;
  }
  // Creates it in the folder: 0 or errno.
  int Create(int inFolder, const std::string& folderPath, const std::string& target) {
    dirFd = inFolder;
    folder = folderPath;
    fd = file.Create(dirFd, target, TStaging::kUnnamedWherePossible, true, ".old");
    return fd >= 0 ? 0 : errno;
  }
};

// Makes the backup beside the target where its folder takes new files, else in the
// temporary folder: 0 or errno (`folder` then names where it was refused).
int CreateBackup(const TInPlaceTarget& t, TBackup& backup) {
  if (t.folderFd >= 0) {
    const int err = backup.Create(t.folderFd, t.folder, t.name);
    if (err == 0 || !IsRefusal(err)) return err;
  }
  const std::string temp = TemporaryFolderPath();
  backup.folder = temp;
  const int dirFd = OpenFolder(temp);
  if (dirFd < 0) return errno;
  backup.dirFd = dirFd;
  backup.ownDirFd = true;
  const int err = backup.Create(dirFd, temp, t.name);
  if (err != 0) backup.Close();
  return err;
}

// Copies the old bytes into the backup and puts them on the disk, name and all: 0 or errno.
int FillBackup(int reader, std::int64_t size, TBackup& backup) {
  if (size > 0 && ::ioctl(backup.fd, FICLONE, reader) != 0) {  // a reflink where the file system shares blocks
    if (const int err = CopyBytes(reader, backup.fd, size, nullptr)) return err;
  }
  if (const int err = SyncToDisk(backup.fd)) return err;
  if (const int err = backup.file.Name(backup.fd)) return err;
  (void)::fsync(backup.dirFd);  // an O_PATH folder cannot be synced: the name waits for the system
  return 0;
}

void RestoreTimes(int fd, const struct stat& st) {
  const timespec times[2] = {st.st_atim, st.st_mtim};
  (void)::futimens(fd, times);  // only the owner (or root) may; others leave the times to the system
}

}  // namespace

TInPlaceCopySeams& InPlaceCopySeamsForTests() {
  static TInPlaceCopySeams seams{::fallocate, nullptr, 30'000};
  return seams;
}

TInPlaceCopyResult CopyIntoPlace(int from, std::int64_t size, const TInPlaceTarget& t) {
  const TInPlaceCopySeams& seams = InPlaceCopySeamsForTests();
  if (const int err = Lock(t.fd)) return {err, "Another program keeps the file locked"};
  ScopeExit unlock([&] { ::flock(t.fd, LOCK_UN); });

  struct stat old {};
  if (::fstat(t.fd, &old) != 0) return {errno, ""};
  if (old.st_nlink == 0) return {ENOENT, "The file was removed meanwhile"};
  const int reader = OpenForReading(t, old);
  if (reader < 0) {
    if (IsRefusal(errno)) return {errno, "The file may be written but not read, so its old bytes could not be kept"};
    return {errno, ""};
  }
  ScopeExit closeReader([&] { ::close(reader); });

  // Untouched yet: a failure from here to the first new byte gives the reservation back.
  auto giveBack = [&] {
    (void)::ftruncate(t.fd, old.st_size);  // a reservation that ran out may keep what it got (ext4 does)
    RestoreTimes(t.fd, old);
  };
  if (size > 0) {
    int r;
    do {
      r = seams.fallocate(t.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      const int err = errno;
      giveBack();
      return {err, ""};
    }
  }

  TBackup backup;
  if (int err = CreateBackup(t, backup); err != 0 || (err = FillBackup(reader, old.st_size, backup)) != 0) {
    backup.Remove();
    giveBack();
    const bool full = err == ENOSPC || err == EDQUOT;
    return {err, std::string(full ? "There is no room for" : "There cannot be") + " a copy of its old bytes in \"" +
                     backup.folder + "\""};
  }
  ScopeExit closeBackup([&] { backup.Close(); });

  int err = CopyBytes(from, t.fd, size, seams.afterBlock);
  if (err == 0 && ::ftruncate(t.fd, static_cast<off_t>(size)) != 0) err = errno;
  if (err == 0) err = SyncToDisk(t.fd);
  if (err == 0) {
    backup.Remove();
    return {};
  }

  // Half-way: the old bytes go back.
  int restored = CopyBytes(backup.fd, t.fd, old.st_size, nullptr);
  if (restored == 0 && ::ftruncate(t.fd, old.st_size) != 0) restored = errno;
  if (restored == 0) restored = SyncToDisk(t.fd);
  RestoreTimes(t.fd, old);
  if (restored != 0) {
    return {err, "The file is left partly written; its old bytes are kept in \"" + backup.Path() + "\""};
  }
  backup.Remove();
  return {err, "The file could not be written whole, and its old bytes were written back"};
}
