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
//    (staged_file.h): beside the target, an unnamed file where the file system allows and
//    where linking it has been checked to work before the first byte, else a private hidden
//    name. A file in a folder that refuses new files is staged in the temporary folder
//    (TMPDIR or /tmp); a full temporary folder is named as the obstacle.
// 4. Commit puts the bytes in place in one of two ways, so that nothing but the contents changes:
//    - Renamed over the target, after the staged bytes are synced: where the target is a
//      regular file of the user's own (the one made at the start included) with one link, no
//      set-id or sticky bit, not a mount point, no inode flags (chattr +d, +A, ...) that the
//      new file would lack, and whose group, mode, ACL (exactly: nothing inherited from the
//      folder is added) and `user.*` extended attributes the staged file takes (any other
//      attribute must be the same on both already). Just before the rename its name is
//      checked to hold that very file (device and inode); a name that another file has taken
//      meanwhile ends the export with a message saying so, and nothing is written into that
//      file. (A name found free again by then takes the new file with an operation that fails
//      when the name is taken.) Then the folder is synced.
//    - Otherwise copied into the target in place (in_place_copy.h): another owner's file, one
//      with other hard links, a group the user cannot give, set-id bits, inode flags or
//      attributes that cannot be copied, a mount point, a file staged in the temporary folder.
//      The file is locked while it is copied into, so two exports take turns; its old bytes
//      are kept in a private backup until the new ones are synced (beside it, under the hidden
//      name ".NAME.XXXXXX.old", else in the temporary folder), so a failure half-way writes
//      them back and says so, and a kill leaves them whole in that backup.
// 5. Destroyed without Commit (an exception ended the writing), or with a Commit that failed:
//    the staged file goes, and the target is exactly as it was, times included, or absent (the
//    file the start made is removed); no other file is left behind. A committed file that
//    received nothing is an empty file.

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

 protected:
  // A full temporary folder, a pipe's reader that has gone or takes nothing.
  std::string WriteObstacle(int errnum) const override;

 private:
  struct TPrepared;
  static TPrepared Prepare(const std::string& fileName, TStaging staging);
  explicit TReplacementFileStream(TPrepared prepared);

  // Whether renaming the staged file over the target changes nothing but the contents; gives
  // the staged file the target's group, mode, ACL and `user.*` attributes when it does.
  bool TakesThePlaceOf(const struct stat& target);
  // Copies the staged bytes into the target in place.
  void CopyIntoTarget();
  // Undoes what an export that did not complete left: the staged file, and the file the start
  // made when its name still holds it.
  void Abandon();
  // EWriteError: "Cannot write file "<path>". <obstacle>: <system message>" (without the
  // obstacle when it is empty).
  [[noreturn]] void RaiseObstacle(const std::string& obstacle, int errnum) const;

  int targetFd_;            // the file decided on at the start (-1: written straight)
  struct stat found_;       // its status then
  bool made_;               // whether the start made it
  bool pipe_;               // written straight, and a pipe
  int folderFd_;            // the folder whose entry `name_` holds it (-1: not known)
  std::string folder_;
  std::string name_;
  int stagingFd_;           // the temporary folder the bytes are staged in, when not folderFd_
  std::string stagingFolder_;
  TStagedFile staged_;
  bool done_ = false;
};
