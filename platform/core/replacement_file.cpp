#include "platform/core/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/core/exceptions.h"
#include "platform/core/scope_exit.h"

namespace {

namespace fs = std::filesystem;

// A hidden name beside the target for the new file: "." and the target's name (cut so that
// the whole stays far below the system's 255-byte limit), "." and six random letters or
// digits.
std::string NewFileName(const fs::path& target) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string name = "." + target.filename().string().substr(0, 200) + ".";
  for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
  return (target.parent_path() / name).string();
}

}  // namespace

TReplacementFileStream::TPrepared TReplacementFileStream::Prepare(const std::string& fileName) {
  TPrepared p;
  p.fullPath = FullPath(fileName);
  fs::path target = p.fullPath;
  if (target.filename().empty()) throw EFCreateError(p.fullPath, EISDIR);  // "folder/"

  bool replacing = false;
  mode_t keepMode = 0;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw EFCreateError(p.fullPath, EISDIR);
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe: nothing to keep, nothing to rename over.
      p.fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (p.fd < 0) throw EFCreateError(p.fullPath, errno);
      return p;
    }
    // An existing file that may not be written stays so: the export is refused as a write
    // into it would be.
    if (::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0) throw EFCreateError(p.fullPath, errno);
    std::error_code ec;
    const fs::path real = fs::canonical(target, ec);  // where a symbolic link leads
    if (!ec) target = real;
    replacing = true;
    keepMode = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    throw EFCreateError(p.fullPath, errno);
  }

  for (int attempt = 0;; ++attempt) {
    std::string name = NewFileName(target);
    p.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (p.fd >= 0) {
      p.newFile = std::move(name);
      break;
    }
    if (errno != EEXIST || attempt == 100) throw EFCreateError(p.fullPath, errno);
  }
  // Before any byte is written, so that the contents are never open to more readers than the
  // file they replace. A file system without permissions refuses; its files have no mode to keep.
  if (replacing) (void)::fchmod(p.fd, keepMode);
  p.target = target.string();
  return p;
}

TReplacementFileStream::TReplacementFileStream(const std::string& fileName)
    : TReplacementFileStream(Prepare(fileName)) {}

TReplacementFileStream::TReplacementFileStream(TPrepared prepared)
    : TFileStream(std::move(prepared.fullPath), prepared.fd),
      newFile_(std::move(prepared.newFile)),
      target_(std::move(prepared.target)) {}

TReplacementFileStream::~TReplacementFileStream() { RemoveNewFile(); }

void TReplacementFileStream::RemoveNewFile() {
  if (newFile_.empty()) return;
  Discard();
  ::unlink(newFile_.c_str());
  newFile_.clear();
}

void TReplacementFileStream::Commit() {
  if (newFile_.empty()) {
    Close();  // straight to the target, or committed already
    return;
  }
  // Whatever step fails, the new file goes and the target stays as it was.
  ScopeExit removeUnlessRenamed([this] { RemoveNewFile(); });
  Sync();
  Close();
  if (::rename(newFile_.c_str(), target_.c_str()) != 0) RaiseWriteError(errno);
  newFile_.clear();
}
