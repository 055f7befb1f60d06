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

// The private backup of the old bytes (staged_file.h): unnamed, or under a hidden name of its
// own, while it is filled; named ".NAME.XXXXXX.old" once it holds them whole and synced.
struct TBackup {
  int fd = -1;
  int dirFd = -1;
  bool ownDirFd = false;
  bool inTemporaryFolder = false;
  std::string folder;
  TStagedFile file;

  std::string Path() const { return folder + "/" + file.HiddenName(); }
  // Removes it: 0, or the errno with its name kept (Path).
  int Remove() {
    if (fd < 0) return 0;
    const int err = file.Remove();
    Close();
    return err;
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (ownDirFd) ::close(dirFd);
    ownDirFd = false;
  }
  // Creates it in the folder, as private as `old`: 0 or errno (`mode` then holds the mode a
  // file that is not kept private was given).
  int Create(int inFolder, const std::string& folderPath, const TInPlaceTarget& t, const struct stat& old,
             mode_t& mode) {
    dirFd = inFolder;
    folder = folderPath;
    fd = file.Create(dirFd, t.name, t.staging, true, ".old");
    if (fd < 0) return errno;
    if (!KeptPrivate(fd, old, mode)) {
      Remove();
      return EPERM;
    }
    return 0;
  }
};

// What keeps the backup out of its folder, in words; empty where the system message says it.
std::string BackupObstacle(const TBackup& backup, int err, mode_t mode) {
  if (err == EPERM && mode != 0) {
    return "The folder \"" + backup.folder + "\" " + NotKeptPrivate(mode) + ", so the file's old bytes cannot be kept there";
  }
  if ((err == ENOSPC || err == EDQUOT) && backup.inTemporaryFolder) {
    return "The temporary folder \"" + backup.folder + "\" is full, so the file's old bytes cannot be kept there";
  }
  const bool full = err == ENOSPC || err == EDQUOT;
  return std::string(full ? "There is no room for" : "There cannot be") + " a copy of its old bytes in \"" +
         backup.folder + "\"";
}

// Makes the backup beside the target where its folder takes new files (and lets them be
// removed again), else in the temporary folder: 0 or errno (`backup.folder` then names where
// it was refused).
int CreateBackup(const TInPlaceTarget& t, const struct stat& old, TBackup& backup, mode_t& mode) {
  mode = 0;
  if (t.folderFd >= 0) {
    const int err = backup.Create(t.folderFd, t.folder, t, old, mode);
    if (err == 0 || !IsRefusal(err) || mode != 0) return err;
  }
  const std::string temp = TemporaryFolderPath();
  backup.folder = temp;
  backup.inTemporaryFolder = true;
  const int dirFd = OpenFolder(temp);
  if (dirFd < 0) return errno;
  backup.dirFd = dirFd;
  backup.ownDirFd = true;
  const int err = backup.Create(dirFd, temp, t, old, mode);
  if (err != 0) backup.Close();
  return err;
}

// Copies the old bytes into the backup and puts them on the disk, then names it and puts the
// name on the disk: 0 or errno.
int FillBackup(int reader, std::int64_t size, TBackup& backup) {
  if (size > 0 && ::ioctl(backup.fd, FICLONE, reader) != 0) {  // a reflink where the file system shares blocks
    if (const int err = CopyBytes(reader, backup.fd, size, InPlaceCopySeamsForTests().afterBackupBlock)) return err;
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

// Gives back the space that a refused reservation kept beyond the file's end, where the
// writer may set the file's times again afterwards (cutting the file sets them to now).
void GiveBackReservation(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0 || now.st_blocks <= old.st_blocks) return;  // nothing kept
  if (::geteuid() != 0 && ::geteuid() != old.st_uid) return;
  (void)::ftruncate(fd, old.st_size);
  RestoreTimes(fd, old);
}

TInPlaceCopyResult Failed(int err, std::string obstacle) {
  TInPlaceCopyResult result;
  result.error = err;
  result.obstacle = std::move(obstacle);
  return result;
}

}  // namespace

TInPlaceCopySeams& InPlaceCopySeamsForTests() {
  static TInPlaceCopySeams seams{::fallocate, nullptr, 30'000, nullptr};
  return seams;
}

TInPlaceCopyResult CopyIntoPlace(int from, std::int64_t size, const TInPlaceTarget& t) {
  const TInPlaceCopySeams& seams = InPlaceCopySeamsForTests();
  if (const int err = Lock(t.fd)) return Failed(err, "Another program keeps the file locked");
  ScopeExit unlock([&] { ::flock(t.fd, LOCK_UN); });

  struct stat old {};
  if (::fstat(t.fd, &old) != 0) return Failed(errno, "");
  if (old.st_nlink == 0) return Failed(ENOENT, "The file was removed meanwhile");
  const int reader = OpenForReading(t, old);
  if (reader < 0) {
    if (IsRefusal(errno)) return Failed(errno, "The file may be written but not read, so its old bytes could not be kept");
    return Failed(errno, "");
  }
  ScopeExit closeReader([&] { ::close(reader); });

  // The backup first: until it holds the old bytes whole, the file is not touched.
  TBackup backup;
  mode_t mode = 0;
  if (int err = CreateBackup(t, old, backup, mode); err != 0 || (err = FillBackup(reader, old.st_size, backup)) != 0) {
    backup.Remove();
    return Failed(err, BackupObstacle(backup, err, mode));
  }
  ScopeExit closeBackup([&] { backup.Close(); });

  if (size > 0) {
    int r;
    do {
      r = seams.fallocate(t.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      const int err = errno;
      GiveBackReservation(t.fd, old);
      backup.Remove();
      return Failed(err, "");
    }
  }

  int err = CopyBytes(from, t.fd, size, seams.afterBlock);
  if (err == 0 && ::ftruncate(t.fd, static_cast<off_t>(size)) != 0) err = errno;
  if (err == 0) err = SyncToDisk(t.fd);
  if (err == 0) {
    TInPlaceCopyResult done;
    if ((done.leftError = backup.Remove()) != 0) done.leftBackup = backup.Path();
    return done;
  }

  // Half-way: the old bytes go back.
  int restored = CopyBytes(backup.fd, t.fd, old.st_size, nullptr);
  if (restored == 0 && ::ftruncate(t.fd, old.st_size) != 0) restored = errno;
  if (restored == 0) restored = SyncToDisk(t.fd);
  RestoreTimes(t.fd, old);
  if (restored != 0) {
    return Failed(err, "The file is left partly written; its old bytes are kept in \"" + backup.Path() + "\"");
  }
  TInPlaceCopyResult back = Failed(err, "The file could not be written whole, and its old bytes were written back");
  if ((back.leftError = backup.Remove()) != 0) back.leftBackup = backup.Path();
  return back;
}
