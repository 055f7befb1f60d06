#include "platform/core/in_place_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// Reserves the disk space for the target's first `size` bytes without changing its size or
// bytes: 0, or the errno. A file system that cannot reserve space (EOPNOTSUPP) is written
// without a reservation, as a plain write would be.
int Reserve(int to, std::int64_t size) {
  if (size <= 0) return 0;
  int r;
  do {
    r = ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  if (r == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
  return errno;
}

// Copies `size` bytes from the start of `from` to the start of `to`: 0, or the errno.
int CopyBytes(int from, int to, std::int64_t size) {
  std::vector<char> buffer(static_cast<size_t>(std::min<std::int64_t>(size, 1 << 20)));
  for (std::int64_t offset = 0; offset < size;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;  // the staged file is shorter than it said
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          ::pwrite(to, buffer.data() + done, static_cast<size_t>(got - done), static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EIO;
      done += put;
    }
    offset += got;
  }
  return 0;
}

}  // namespace

TInPlaceCopyResult CopyIntoPlace(int from, int to, std::int64_t size) {
  struct stat st {};
  if (::fstat(to, &st) != 0) return {errno, false};
  if (const int err = Reserve(to, size)) {
    // A reservation that ran out of space may keep what it got beyond the file's end (ext4
    // does); cutting the file to its own length gives that back.
    (void)::ftruncate(to, st.st_size);
    return {err, false};
  }
  if (const int err = CopyBytes(from, to, size)) return {err, true};
  if (::ftruncate(to, static_cast<off_t>(size)) != 0) return {errno, true};
  if (::fsync(to) != 0 && errno != EINVAL && errno != EROFS) return {errno, true};
  return {0, true};
}
