#pragma once
// The file that holds a replacement's bytes until they are complete, and the backup of a copy
// in place until it holds the old bytes whole (the guarantee these serve is stated in
// replacement_file.h).
//
// It is made in a given folder, readable and writable by the user only (mode 0600), so that
// nobody else can open it and keep reading through that descriptor. Where the file system
// allows, and where the way to give it a name later has been checked to work before the first
// byte is written, it is an unnamed file (O_TMPFILE): it has no name in the folder until it is
// named, so a program killed while writing leaves nothing behind. Elsewhere it has a hidden
// name made from the target's (".name.Ab3xY9", folder.h), which Remove takes away again.
//
// The descriptor belongs to the caller (it closes it); this object keeps the folder's
// descriptor it was given (it must stay open while the object is used) and the hidden name.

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
  // The hidden name ends in `suffix` (the backup of a copy in place: ".old").
  int Create(int dirFd, const std::string& targetName, TStaging staging, bool toBeNamed, const char* suffix = "");

  // Gives the file, open as fd, a hidden name in its folder (an unnamed file is linked in, a
  // named one keeps its name): 0, or the errno.
  int Name(int fd);
  // Renames the hidden name to `name` in the folder, replacing what has that name: 0 or errno.
  int RenameOver(const std::string& name);
  // Puts the file under `name`, which must be free, with an operation that fails (EEXIST) when
  // anything has that name: an unnamed file is linked there, a hidden name renamed with
  // RENAME_NOREPLACE (where the file system has no such rename: linked, and taken away).
  int LinkAs(int fd, const std::string& name);
  // Takes the hidden name away (nothing for an unnamed file); the descriptor stays open.
  void Remove();

  bool Unnamed() const { return linkWay_ != TLinkWay::kNamed; }
  const std::string& HiddenName() const { return hiddenName_; }

 private:
  enum class TLinkWay { kNamed, kEmptyPath, kProcFd };
  int LinkUnnamed(int fd, const std::string& name) const;

  int dirFd_ = -1;
  TLinkWay linkWay_ = TLinkWay::kNamed;
  std::string targetName_;
  const char* suffix_ = "";
  std::string hiddenName_;
};
