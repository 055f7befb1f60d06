#include "platform/core/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

std::atomic<int> gStallLimitMs{30'000};

// Keeps the system's SIGPIPE from this thread while it writes to a pipe or device, and takes
// back the one a write to a pipe without a reader raised (unless one was pending before).
class TNoBrokenPipeSignal {
 public:
  TNoBrokenPipeSignal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~TNoBrokenPipeSignal() {
    if (raised_ && !pendingBefore_) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec now{0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void Raised() { raised_ = true; }

 private:
  sigset_t old_;
  bool pendingBefore_ = false;
  bool raised_ = false;
};

// Waits until fd takes bytes again: 0, or ETIMEDOUT after the stall limit.
int AwaitRoom(int fd) {
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    const int r = ::poll(&p, 1, gStallLimitMs.load());
    if (r > 0) return 0;  // room, or an error the next write reports
    if (r == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

int WriteLoop(int fd, const char* p, std::size_t count, off_t offset, TNoBrokenPipeSignal* guard) {
  for (std::size_t done = 0; done < count;) {
    const ssize_t n = offset >= 0 ? ::pwrite(fd, p + done, count - done, offset + static_cast<off_t>(done))
                                  : ::write(fd, p + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (const int err = AwaitRoom(fd)) return err;
      continue;
    }
    if (errno == EPIPE && guard) guard->Raised();
    return errno;
  }
  return 0;
}

}  // namespace

int WriteStallLimitMs() { return gStallLimitMs.load(); }
void SetWriteStallLimitMsForTests(int ms) { gStallLimitMs.store(ms); }

int WriteFully(int fd, const void* data, std::size_t count, off_t offset) {
  const char* p = static_cast<const char*>(data);
  if (offset >= 0) return WriteLoop(fd, p, count, offset, nullptr);
  TNoBrokenPipeSignal guard;
  return WriteLoop(fd, p, count, offset, &guard);
}

int SyncToDisk(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}
