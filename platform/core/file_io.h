#pragma once
// The two system calls that every file write of the program goes through, written once: the
// write loop (a write that a signal interrupted is retried, a short write goes on) and the
// check of a sync to the disk.

#include <sys/types.h>

#include <cstddef>

// Writes all `count` bytes of `data` to the file open as fd: at `offset` when it is 0 or more
// (pwrite), else at the descriptor's position (write: pipes and devices have no offsets).
// Gives 0, or the errno of the write that failed (EIO for a write that took nothing).
//
// A descriptor opened not to block (O_NONBLOCK: the export's pipes and devices) is waited on
// while its reader takes nothing, at most WriteStallLimitMs() at a stretch; then ETIMEDOUT.
// A pipe whose reader has gone gives EPIPE, and the signal the system sends with it (SIGPIPE)
// is taken back, so that it never ends the program.
int WriteFully(int fd, const void* data, std::size_t count, off_t offset);

// How long WriteFully waits for a reader that takes nothing: 30 s; tests shorten it.
int WriteStallLimitMs();
void SetWriteStallLimitMsForTests(int ms);

// Has the system put the file's bytes (and its size) on the disk: 0, or the errno. A
// descriptor that cannot be synced by its nature (a pipe or a device: EINVAL; a file system
// mounted read-only: EROFS) counts as synced.
int SyncToDisk(int fd);
