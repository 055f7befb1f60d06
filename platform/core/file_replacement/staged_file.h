#pragma once
// A private file of the replacement: the staged file that holds the new bytes until they are
// complete, and the backup of a copy in place (what these serve is stated once, in
// replacement_file.h).
//
// It is made in a given folder with mode 0600 (KeptPrivate tells whether the file system holds
// it to that). Where the file system allows, and where the way to give it a name later has
// been checked to work before the first byte is written, it is an unnamed file (O_TMPFILE),
// which has no name in the folder until Name gives it one. Elsewhere it has a hidden name made
// from the target's (".name.Ab3xY9", folder.h) from the start, which Remove takes away again;
// a file that is to end under a name with a suffix (the backup: ".old") gets that name only
// from Name, by a rename, so the suffixed name is never seen on a file still being filled.
// A file that would carry a name in a folder that keeps its entries (append-only), where no
// name could be taken away again, is not made there (EPERM).
//
// The descriptor belongs to the caller (it closes it); this object keeps the folder's
// descriptor it was given (it must stay open while the object is used) and the hidden name.

#include <sys/stat.h>

#include <string>

enum class TStaging {
  kUnnamedWherePossible,  // O_TMPFILE, or a hidden name where the file system has no unnamed files
  kHiddenName,            // always a hidden name (as on such a file system)
};

class TStagedFile {
 public:
  // Creates the file in the folder open as dirFd (an O_PATH descriptor will do), its hidden
  // name (if any) made from targetName. An unnamed file that is to be named later (`toBeNamed`)
  // is made only when linking it is possible: by AT_EMPTY_PATH (which before Linux 6.10 needs
  // CAP_DAC_READ_SEARCH) or through /proc/self/fd; both are tried on the folder's "." entry,
  // which fails with EEXIST when the link itself would be allowed and creates nothing.
  // Gives the open descriptor (read and write), or -1 with errno set when the folder refuses it.
  // The name Name gives ends in `suffix`.
  int Create(int dirFd, const std::string& targetName, TStaging staging, bool toBeNamed, const char* suffix = "");

  // Gives the file, open as fd, its hidden name ending in the suffix: an unnamed file is linked
  // in under it, a named one renamed to it (a name without a suffix stays). Fails rather than
  // replace anything. 0, or the errno.
  int Name(int fd);
  // Renames the hidden name to `name` in the folder, replacing what has that name: 0 or errno.
  int RenameOver(const std::string& name);
  // Puts the file under `name`, which must be free, with an operation that fails (EEXIST) when
  // anything has that name: an unnamed file is linked there, a hidden name renamed with
  // RENAME_NOREPLACE (where the file system has no such rename: linked, and taken away).
  int LinkAs(int fd, const std::string& name);
  // Takes the hidden name away (nothing for an unnamed file); the descriptor stays open. 0, or
  // the errno, with the name still there (HiddenName).
  int Remove();

  bool Unnamed() const { return linkWay_ != TLinkWay::kNamed; }
  const std::string& HiddenName() const { return hiddenName_; }

 private:
  enum class TLinkWay { kNamed, kEmptyPath, kProcFd };
  int LinkUnnamed(int fd, const std::string& name) const;
  // Moves the hidden name to `name` without replacing anything there: 0 or errno.
  int MoveTo(const std::string& name);

  int dirFd_ = -1;
  TLinkWay linkWay_ = TLinkWay::kNamed;
  std::string targetName_;
  const char* suffix_ = "";
  std::string hiddenName_;
};

// Whether the file open as fd, made for the user alone (mode 0600), is held so by its file
// system, or at least no more open than `standsFor`, the file whose bytes it holds (a file
// system that shows every file as 0644 or 0755, as FAT or a FUSE mount may, holds nothing
// private, but a file there is no more open than the target beside it). Owned by the user or
// by the target's owner; others, and a group other than the target's, may do no more with it
// than with the target. Gives false, with the mode seen in `mode`, when it is more open.
bool KeptPrivate(int fd, const struct stat& standsFor, mode_t& mode);
// Why KeptPrivate refused, after a folder's name: "does not keep a file private (one made there
// for its user alone has mode 0644)".
std::string NotKeptPrivate(mode_t mode);
