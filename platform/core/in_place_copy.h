#pragma once
// Copying finished bytes into an existing file in place, so that the file keeps what a new
// file in its place would not: its owner, group, mode, ACL and hard links.

#include <cstdint>

struct TInPlaceCopyResult {
  int error = 0;         // 0, or the errno of the step that failed
  bool touched = false;  // whether the target's bytes had been changed when it failed
};

// Makes the file open as `to` (for writing) hold exactly the first `size` bytes of the file
// open as `from` (for reading), and has the system put it on the disk.
// The space is reserved first (fallocate, keeping the file's size), where the file system
// allows it, so that a full disk is reported while the target is still as it was; a failed
// reservation is given back (the target is cut to its own length again, which changes nothing
// but its modification time). Then the bytes are written over the old ones, the file is cut
// to `size` and synced. A failure after the reservation (a read or write error of the device)
// leaves the target changed; `touched` says so.
TInPlaceCopyResult CopyIntoPlace(int from, int to, std::int64_t size);
