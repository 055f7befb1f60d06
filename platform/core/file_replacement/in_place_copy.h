#pragma once
// Copying finished bytes into an existing file in place, so that the file keeps what a new
// file in its place would not: its owner, group, mode, ACL, attributes, inode flags and hard
// links. One of the two ways a replacement ends; the guarantee it serves is stated in
// replacement_file.h.
//
// The old bytes stay whole until the new ones are:
// 1. The file is locked (flock, exclusive) for the whole copy, so that two exports into one
//    file take turns and the file ends as one whole export. A lock that another program holds
//    longer than 30 s is reported, and nothing is changed.
// 2. The space for the new bytes is reserved (fallocate, keeping the file's size) where the
//    file system allows, so that a full disk is mostly reported while nothing has changed.
// 3. The old bytes are copied into a backup as private as the file (mode 0600, the writer's)
//    and synced: beside the file where its folder takes new files, else in the temporary
//    folder (TMPDIR or /tmp). It is an unnamed file while it is filled (staged_file.h) and
//    takes its hidden name ".NAME.XXXXXX.old" only when it holds the old bytes whole, so a
//    backup found under that name is always whole. A full disk there is reported naming that
//    folder, and nothing is changed.
// 4. The new bytes are written over the old ones, the file is cut to their length and synced.
//    A failure here (a full disk where space cannot be reserved, a device error) writes the
//    old bytes back from the backup, cuts the file to its old length and syncs it, and says
//    so; only when even that fails is the backup kept, and the message names it.
// 5. The backup is removed. A killed export leaves the old bytes whole in it (README: "An
//    export never destroys...").
// A failure leaves the file's access and modification times as they were, where the system
// lets the writer set them (the file's owner, or root).

#include <cstdint>
#include <string>
#include <sys/types.h>

// The file the bytes are copied into.
struct TInPlaceTarget {
  int fd = -1;           // open for writing: the descriptor the export opened at the start
  int folderFd = -1;     // its folder, where the backup goes beside it (-1: not known)
  std::string folder;    // that folder's path, for messages
  std::string name;      // the file's name in it (the backup's name is made from it)
};

struct TInPlaceCopyResult {
  int error = 0;         // 0, or the errno of the step that failed
  std::string obstacle;  // what happened, in words for the message (empty: the system message says it)
};

// Makes the target hold exactly the first `size` bytes of the file open as `from` (for
// reading), as above.
TInPlaceCopyResult CopyIntoPlace(int from, std::int64_t size, const TInPlaceTarget& target);

// For tests: the reservation's system call (a seam that fails with EOPNOTSUPP stands for a
// file system that cannot reserve space), a call after each block of new bytes written into
// the target (to stop or kill the copy half-way), and how long a lock is waited for.
struct TInPlaceCopySeams {
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  void (*afterBlock)(std::int64_t written);
  int lockWaitMs;
};
TInPlaceCopySeams& InPlaceCopySeamsForTests();
