#pragma once
// A file stream whose bytes replace a file only when the writer says they are complete, as a
// careful editor saves: a write that fails or is given up never destroys what had the name,
// and a write that succeeds changes nothing but the contents, as a plain write would have:
// the file keeps its owner, group, mode, ACL and hard links.
//
// The bytes are staged in a file that only the user can read (see staged_file.h): in the
// target's folder, an unnamed file where the file system allows (a killed program leaves
// nothing), else a hidden name. Commit then puts them in the target's place in one of two ways:
// - Renamed over the target (and the folder synced), where that changes nothing but the
//   contents: the target is absent (the new file gets mode 0666 less the umask, as any new
//   file), or it is a regular file of the user's own with one link, no ACL and no set-id bits
//   whose group and mode the new file can take.
// - Otherwise copied into the target in place (see in_place_copy.h): another owner's file, one
//   with other hard links, a group the user cannot give, an ACL, set-id bits, or a writable file
//   in a folder that refuses new files (the bytes are then staged in the system's temporary
//   folder, TMPDIR or /tmp). Space is reserved before the first byte, so a full disk leaves the
//   target as it was.
// Destroyed without Commit (an exception ended the writing), the staged file goes: the target
// stays exactly as it was, or absent, and no other file is left behind. A committed file that
// received nothing is an empty file.
//
// A symbolic link stays a link: the file it names is replaced, or made when it is missing, as
// a plain write would do. A target that exists but is no regular file (a device, a pipe) has
// no contents to keep: it is written straight, as a plain file stream would.

#include <string>

#include "platform/core/staged_file.h"
#include "platform/core/streams.h"

class TReplacementFileStream : public TFileStream {
 public:
  // Raises EFCreateError naming the target's full path when the bytes cannot be staged or
  // could never replace it: the folder is missing, the name is a folder, the file may not be
  // written, or it is absent and its folder refuses new files (the last two say so). The
  // staging is for tests, which take both ways; the program uses the default.
  explicit TReplacementFileStream(const std::string& fileName, TStaging staging = TStaging::kUnnamedWherePossible);
  // Without Commit: closes and removes the staged file, leaving the target untouched.
  ~TReplacementFileStream() override;

  // Writes out what is buffered and puts the bytes in the target's place (see above). Raises
  // EWriteError naming the target when any step fails; the staged file is then removed and
  // the target is as it was (unless the device failed while the bytes were being copied in
  // place). Later calls do nothing.
  void Commit();

 private:
  struct TPrepared {
    std::string fullPath;  // the target as errors name it
    int fd = -1;
    bool straight = false;  // writing straight to the target (a device): nothing to place
    int folderFd = -1;      // the folder of the file the name leads to
    std::string folder;     // its path, for messages and the ACL check
    std::string name;       // the file's name in it
    int stagingFd = -1;     // the folder the bytes are staged in, when not folderFd
    TStagedFile staged;
  };
  static TPrepared Prepare(const std::string& fileName, TStaging staging);
  explicit TReplacementFileStream(TPrepared prepared);

  // Whether renaming the staged file over `target` changes nothing but the contents; gives
  // the staged file the target's group and mode when it does.
  bool TakesThePlaceOf(const struct stat& target);
  // Copies the staged bytes into the target in place.
  void CopyIntoTarget();
  // Closes the staged file and takes its name away, unless it has been placed.
  void RemoveStagedFile();
  // EWriteError: "Cannot write file "<path>". <obstacle>: <system message>".
  [[noreturn]] void RaiseObstacle(const std::string& obstacle, int errnum) const;

  bool straight_;
  int folderFd_;
  std::string folder_;
  std::string name_;
  int stagingFd_;
  TStagedFile staged_;
  bool done_ = false;
};
