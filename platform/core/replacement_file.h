#pragma once
// A file stream whose bytes take a file name's place only when the writer says the file is
// complete, so that a write that fails or is given up never destroys what had the name.
//
// The bytes go to a new file beside the target (same folder, a hidden name); Commit puts it
// in the target's place with one rename. Destroyed without Commit (an exception ended the
// writing), the new file is removed: the target stays exactly as it was, or absent, and no
// other file is left behind. A committed file that received nothing is an empty file.
//
// The new file is created like any new file (mode 0666 less the umask); when it replaces an
// existing file it takes that file's permission bits, so a private file stays private. A
// target reached through a symbolic link is replaced where the link points (the link stays).
// A target that exists but is no regular file (a device, a pipe) has no contents to keep and
// cannot be renamed over: it is written straight, as a plain file stream would.

#include <string>

#include "platform/core/streams.h"

class TReplacementFileStream : public TFileStream {
 public:
  // Raises EFCreateError naming the target's full path when the new file cannot be made: the
  // folder is missing or not writable, the name is a folder, the existing file is not
  // writable.
  explicit TReplacementFileStream(const std::string& fileName);
  // Without Commit: closes and removes the new file, leaving the target untouched.
  ~TReplacementFileStream() override;

  // Writes out what is buffered, has it put on the disk, closes the new file and renames it
  // over the target. Raises EWriteError naming the target when any step fails; the new file
  // is then removed and the target is as it was. Later calls do nothing.
  void Commit();

 private:
  struct TPrepared {
    std::string fullPath;  // the target as errors name it
    int fd = -1;
    std::string newFile;   // the new file's path; empty when writing straight to the target
    std::string target;    // the path the new file is renamed to
  };
  static TPrepared Prepare(const std::string& fileName);
  explicit TReplacementFileStream(TPrepared prepared);
  void RemoveNewFile();

  std::string newFile_;
  std::string target_;
};
