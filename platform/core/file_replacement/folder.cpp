/*
 * Opens folders, finds the temporary folder, reads the append-only flag, sorts refusal errors and
 * picks unused hidden names through the caller's make callback.
 */
#include "platform/core/file_replacement/folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

int OpenFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Without the right to list the folder, O_PATH still gives a descriptor that *at calls can use
  // as their base.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

std::string TemporaryFolderPath() {
  const char* temp = std::getenv("TMPDIR");
  return temp && *temp ? std::string(temp) : std::string("/tmp");
}

bool KeepsItsEntries(int dirFd) {
  struct statx st {};
  // The statx attribute counts only when the mask shows that the file system reports it.
  if (::statx(dirFd, "", AT_EMPTY_PATH, 0, &st) == 0 && (st.stx_attributes_mask & STATX_ATTR_APPEND)) {
    return (st.stx_attributes & STATX_ATTR_APPEND) != 0;
  }
  int flags = 0;  // a file system that reports no attributes in statx: its flags (not through O_PATH)
  return ::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

bool IsRefusal(int err) { return err == EACCES || err == EPERM || err == EROFS; }

int MakeUnderHiddenName(const std::string& target, const char* suffix,
                        const std::function<int(const std::string& name)>& make, std::string& made) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // The top index is sizeof minus 2 because the last byte is the terminating null, which leaves 62
  // characters at indexes 0..61.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  for (int attempt = 0;; ++attempt) {
    std::string name = "." + target.substr(0, 200) + ".";
    for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
    name += suffix;
    const int err = make(name);
    if (err == 0) {
      made = std::move(name);
      return 0;
    }
    // Only EEXIST tries another name; attempt 99 is the hundredth, and its error is returned.
    if (err != EEXIST || attempt == 99) return err;
  }
}
