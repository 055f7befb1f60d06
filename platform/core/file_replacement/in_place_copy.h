#pragma once
// Copying finished bytes into an existing file in place, so that the file keeps what a new
// file in its place would not: its owner, group, mode, ACL, attributes, inode flags and hard
// links. One of the two ways a replacement ends; what it guarantees is stated once, in
// replacement_file.h (point 4) and the README. The steps, in order:
// 1. The file is locked (flock, exclusive) for the whole copy, so that two copies into one
//    file take turns. A lock that another program holds longer than the seam's time (30 s) is
//    reported, and nothing is changed.
// 2. The old bytes are copied into a private backup (staged_file.h: mode 0600, checked with
//    KeptPrivate) and synced: beside the file where its folder takes new files and lets them be
//    removed again, else in the temporary folder. It takes its name ".NAME.XXXXXX.old" only
//    once it holds the old bytes whole and synced. Nothing of the file has been touched yet, so
//    a failure here changes nothing.
// 3. The space for the new bytes is reserved (fallocate, keeping the file's size) where the
//    file system allows, so that a full disk is mostly reported before any byte is written. A
//    refused reservation changes no byte, size or time of the file; space that a file system
//    kept from it (ext4 does) is given back only where the writer may set the file's times
//    again (its owner, or root), as giving it back changes them.
// 4. The new bytes are written over the old ones, the file is cut to their length and synced.
//    A failure here (a full disk where space cannot be reserved, a device error) writes the old
//    bytes back from the backup, cuts the file to its old length, syncs it and sets its access
//    and modification times back (where the writer may), and says so; only when even that
//    fails is the backup kept, and the message names it.
// 5. The backup is removed; one that cannot be removed is named in the result.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/core/file_replacement/staged_file.h"

// The file the bytes are copied into.
struct TInPlaceTarget {
  int fd = -1;           // open for writing: the descriptor the export opened at the start
  int folderFd = -1;     // its folder, where the backup goes beside it (-1: not known)
  std::string folder;    // that folder's path, for messages
  std::string name;      // the file's name in it (the backup's name is made from it)
  TStaging staging = TStaging::kUnnamedWherePossible;  // how the backup is made (tests take both)
};

struct TInPlaceCopyResult {
  int error = 0;         // 0, or the errno of the step that failed
  std::string obstacle;  // what happened, in words for the message (empty: the system message says it)
  std::string leftBackup;  // a backup that could not be removed, by its path (the copy's outcome is `error`'s)
  int leftError = 0;       // why it could not be removed
};

// Makes the target hold exactly the first `size` bytes of the file open as `from` (for
// reading), as above.
TInPlaceCopyResult CopyIntoPlace(int from, std::int64_t size, const TInPlaceTarget& target);

// For tests: the reservation's system call (a seam that fails with EOPNOTSUPP stands for a
// file system that cannot reserve space), a call after each block of old bytes copied into
// the backup and after each block of new bytes written into the target (to stop or kill the
// copy there), and how long a lock is waited for.
struct TInPlaceCopySeams {
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  void (*afterBlock)(std::int64_t written);
  int lockWaitMs;
  void (*afterBackupBlock)(std::int64_t copied);
};
TInPlaceCopySeams& InPlaceCopySeamsForTests();
