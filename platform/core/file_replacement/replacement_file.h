#pragma once
// A file stream whose bytes replace a file only when the writer says they are complete: the
// export's file stream. THE GUARANTEE, stated here and in the README ("What it does not do")
// and nowhere else; export_driver.h, in_place_copy.h and staged_file.h point here:
//
// An export never destroys the file it replaces, never leaves it torn, never changes who owns
// it or who may read it, never writes where its user did not ask, and makes a new file as a
// plain write would.
//
// 1. The start decides on a file. The target is opened as a plain write opens it, only never
//    emptied and never waited for (O_WRONLY | O_CREAT | O_NONBLOCK, no O_TRUNC): the kernel
//    follows symbolic links and applies its protections for shared sticky folders
//    (fs.protected_symlinks, _regular, _fifos); no link is read by hand. Where nothing has
//    the name (or a dangling link names a missing file), that open makes the file, as a plain
//    write makes its file at its start, so the kernel gives it the umask, the folder's default
//    ACL and group: that is "what a plain write would make", and the export holds the name
//    from then on. No other user can make the name meanwhile, so no file, link or pipe of
//    theirs can receive the rows or freeze the export. The file made so is the export's own:
//    an export that fails removes it again (a killed one leaves it empty, never partly
//    written). Everything later acts on the file opened here (its device and inode), not on
//    whatever its name leads to by then.
// 2. A pipe or a device is written straight, as a plain write would. Its open cannot block: a
//    pipe that nobody reads is refused in words ("Nobody reads the pipe"); a reader that takes
//    nothing for 30 s ends the export with a message; a reader that goes away too.
// 3. The bytes for a regular file wait in a staged file that nobody else can open
//    (staged_file.h): made for the user alone (mode 0600) and checked to be held so, or at
//    least no more open than the target (a file system that keeps no modes, as FAT or a FUSE
//    mount may, is refused where it would show the bytes to more users than the target does,
//    with a message naming the folder). Beside the target: an unnamed file where the file
//    system allows and where linking it has been checked to work before the first byte, else
//    a private hidden name ".NAME.XXXXXX". A file in a folder that refuses new files, or that
//    takes them but refuses to remove or rename them (append-only: chattr +a, read from the
//    folder's flags), is staged in the temporary folder (TMPDIR, else /tmp; nothing else is
//    read) and copied into in place; a missing file in an append-only folder is refused at
//    the start, as a failed export could not take it away again. A full temporary folder is
//    named as full wherever it is met.
// 4. Commit puts the bytes in place in one of two ways, so that nothing but the contents changes:
//    - Renamed over the target, after the staged bytes are synced: where the target, as it is
//      after that sync, is a regular file of the user's own (the one made at the start
//      included) with one link, no set-id or sticky bit, not a mount point, no inode flags
//      (chattr +d, +A, ...) that the new file would lack, and whose group, mode, ACL (exactly:
//      nothing inherited from the folder is added) and `user.*` extended attributes the staged
//      file takes (any other attribute must be the same on both already). Right before the
//      rename its name is checked to hold that very file (device and inode): a name that
//      another file has taken meanwhile ends the export with a message saying so, and nothing
//      is written into that file (a name found free again takes the new file with an operation
//      that fails when the name is taken). The file itself is checked again then too: a link,
//      owner, group or mode it was given since the decision makes it copied into in place
//      instead. Then the staged file is linked under its hidden name and at once renamed over
//      the target (a kill between those two system calls leaves the new bytes whole under
//      ".NAME.XXXXXX" beside the untouched target), and the folder is synced.
//    - Otherwise copied into the target in place (in_place_copy.h): another owner's file, one
//      with other hard links, a group the user cannot give, set-id bits, inode flags or
//      attributes that cannot be copied, a mount point, a file staged in the temporary folder.
//      The file is locked while it is copied into, so two exports take turns. Its old bytes go
//      first into a private backup (checked as the staged file is), beside it where its folder
//      takes new files and lets them be removed, else in the temporary folder; the backup is
//      named ".NAME.XXXXXX.old" only once it holds them whole and synced, so that name always
//      holds the old bytes whole. Nothing of the file is touched before that. Then the space is
//      reserved (a refusal changes nothing of the file but, on a file system that keeps what a
//      failed reservation got and where the writer may set its times again, gives that space
//      back) and the new bytes are written and synced. A failure while writing them writes
//      the old ones back and says so; a kill leaves them whole in the backup. The backup is
//      then removed; one that cannot be removed leaves the export successful and is named in
//      Warning(). Set-user-id and set-group-id bits fare as under a plain write: writing the
//      file clears them unless the writer is root.
// 5. Destroyed without Commit (an exception ended the writing), or with a Commit that failed:
//    the staged file goes, and the target is as it was, or absent (the file the start made is
//    removed), and no other file is left behind (a file that even then cannot be removed is
//    named in the error). "As it was" holds the bytes, size, owner, group, mode and access and
//    modification times; the change time is the system's. Two exceptions, where the file is
//    another user's, whose times only its owner or root may set: a failure after new bytes were
//    written into it in place (a full disk that could not be reserved, a device error) writes
//    the old bytes back, but its modification time is the failure's; and the read of its old
//    bytes into the backup may set its access time, as any read by another user does. A
//    committed file that received nothing is an empty file.
// Where the file system has no unnamed files (NFS, most FUSE mounts), a killed export may leave
// the staged file, or a backup still being filled, under a hidden name ".NAME.XXXXXX" (never
// ".old"), beside the file or in the temporary folder.

#include <sys/stat.h>

#include <string>

#include "platform/core/file_replacement/staged_file.h"
#include "platform/core/streams.h"

class TReplacementFileStream : public TFileStream {
 public:
  // Raises EFCreateError naming the target's full path when the bytes cannot be staged or
  // could never reach it: the folder is missing, the name is a folder, the file may not be
  // written, its folder refuses new files, a pipe has no reader, a link is another user's in a
  // shared folder (each said in words). The staging is for tests, which take both ways; the
  // program uses the default.
  explicit TReplacementFileStream(const std::string& fileName, TStaging staging = TStaging::kUnnamedWherePossible);
  // Without Commit: as point 5 above.
  ~TReplacementFileStream() override;

  // Writes out what is buffered and puts the bytes in the target's place (point 4). Raises
  // EWriteError naming the target and the obstacle when any step fails; the target is then as
  // point 5 says (or, when even writing the old bytes back failed, the message names the
  // backup that holds them). Later calls do nothing.
  void Commit();
  // What a successful Commit could not do, in words for the user: a backup or staged file it
  // could not remove, by its path. Empty when there is nothing to tell.
  const std::string& Warning() const { return warning_; }

 protected:
  // A full temporary folder, a pipe's reader that has gone or takes nothing.
  std::string WriteObstacle(int errnum) const override;

 private:
  struct TPrepared;
  static TPrepared Prepare(const std::string& fileName, TStaging staging);
  explicit TReplacementFileStream(TPrepared prepared);

  // Whether the target, as `target` shows it, may be renamed over at all: a regular file of the
  // user's own with at most one link, staged beside it.
  bool MayBeRenamedOver(const struct stat& target) const;
  // Whether renaming the staged file over the target changes nothing but the contents; gives
  // the staged file the target's group, mode, ACL and `user.*` attributes when it does.
  bool TakesThePlaceOf(const struct stat& target);
  // Copies the staged bytes into the target in place.
  void CopyIntoTarget();
  // Undoes what an export that did not complete left: the staged file, and the file the start
  // made when its name still holds it.
  void Abandon();
  // Takes the staged file's hidden name away, then raises EWriteError: "Cannot write file
  // "<path>". <obstacle>: <system message>" (without the obstacle when it is empty), naming the
  // staged file when its name could not be taken away.
  [[noreturn]] void RaiseObstacle(const std::string& obstacle, int errnum);
  // The staged file's hidden name, with its folder.
  std::string StagedPath() const;

  int targetFd_;            // the file decided on at the start (-1: written straight)
  struct stat found_;       // its status then
  bool made_;               // whether the start made it
  bool pipe_;               // written straight, and a pipe
  int folderFd_;            // the folder whose entry `name_` holds it (-1: not known)
  std::string folder_;
  std::string name_;
  int stagingFd_;           // the temporary folder the bytes are staged in, when not folderFd_
  std::string stagingFolder_;
  TStaging staging_;
  TStagedFile staged_;
  bool done_ = false;
  std::string warning_;
};

// For tests: a call at two moments of a Commit that renames: kDecided, once the rename is
// decided on and the staged file has taken the target's attributes (before the last check of
// the target); kLinked, once the staged file is linked under its hidden name (just before the
// rename). A test changes the target there, or kills the export.
enum class TCommitMoment { kDecided, kLinked };
struct TReplacementSeams {
  void (*at)(TCommitMoment moment);
};
TReplacementSeams& ReplacementSeamsForTests();
