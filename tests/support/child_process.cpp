/*
 * Forks a child that runs a test's work, after taking other ids when asked, and reports back
 * through a pipe. The child writes any exception's message to the pipe and leaves by _exit with 0
 * when done, 1 on failure, or 2 for TChildSkip. The parent reads the pipe until end of file, then
 * reaps the child and maps its status to an outcome.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

void WriteAll(int fd, const std::string& text) {
  // Retries after EINTR and after short writes; any other error drops the rest of the message.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Takes the ids; a process that may not change them (no root, or a container that withholds
// the right) skips.
void BecomeIds(const TChildIds& ids) {
  // Groups go first, then the gid, then the uid: once the uid is no longer root, the groups and
  // the gid could not be changed.
  if (::setgroups(ids.groups.size(), ids.groups.data()) != 0 || ::setresgid(ids.gid, ids.gid, ids.gid) != 0 ||
      ::setresuid(ids.uid, ids.uid, ids.uid) != 0) {
    const std::string why = std::string("cannot change the child's ids: ") + std::strerror(errno);
    if (errno == EPERM) throw TChildSkip(why);
    throw std::runtime_error(why);
  }
}

// The child's side: runs the work, writes a failure or skip message to fd, ends.
[[noreturn]] void RunChild(const std::function<void()>& work, const TChildIds* ids, int fd) {
  int status = 0;
  try {
    if (ids) BecomeIds(*ids);
    work();
  } catch (const TChildSkip& e) {
    WriteAll(fd, e.what());
    status = 2;
  } catch (const std::exception& e) {
    WriteAll(fd, e.what());
    status = 1;
  } catch (...) {
    WriteAll(fd, "an exception of an unknown type");
    status = 1;
  }
  ::_exit(status);
}

}  // namespace

TChildOutcome RunInChild(const std::function<void()>& work, const TChildIds* ids) {
  int pipeFds[2];
  // O_CLOEXEC keeps the pipe's ends from passing into programs that the work executes.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {TChildOutcome::kFailed, "pipe: " + std::string(std::strerror(errno))};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {TChildOutcome::kFailed, "fork: " + std::string(std::strerror(errno))};
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    RunChild(work, ids, pipeFds[1]);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buf[512];
  // End of file comes only once every write end is closed: the parent's just above, and the
  // child's when it exits.
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buf, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  // Retries after EINTR so that the child is reaped before its status is read.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {TChildOutcome::kRanThrough, message};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return {TChildOutcome::kSkipped, message};
  // A child ended by a signal, an abort for instance, has no exit code; the signal number is
  // appended to whatever it wrote.
  if (WIFSIGNALED(status)) message += "the child was ended by signal " + std::to_string(WTERMSIG(status));
  return {TChildOutcome::kFailed, message};
}

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what);
}

void MountSmallFileSystem(const std::string& folder, const char* options) {
  // unshare gives the child a mount namespace of its own, and making "/" recursively private keeps
  // the tmpfs mount from propagating outside it. Any failure is a skip.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) {
    throw TChildSkip(std::string("a small file system cannot be mounted here: ") + std::strerror(errno));
  }
}
