#pragma once
// The file that holds a replacement's bytes until they are complete.
//
// It is made in a given folder, readable and writable by the user only (created with mode
// 0600), so that nobody else can open it and keep reading through that descriptor.
// Where the file system allows, it is an unnamed file (O_TMPFILE): it has no name in the
// folder until Place gives it one, so a program killed while writing leaves
// nothing behind. Elsewhere it has a hidden name made from the target's (".name.Ab3xY9"),
// which Remove takes away again.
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
  // name (if any) made from targetName. Gives the open descriptor (read and write), or -1
  // with errno set when the folder refuses it.
  int Create(int dirFd, const std::string& targetName, TStaging staging);

  // Puts the file, open as fd, in the place of `name` in the folder dirFd, whatever has that
  // name now: 0, or the errno (then the name is as it was). An unnamed file is linked in
  // straight where nothing has the name; over a file it is linked to a hidden name first and
  // renamed from there, since a link never replaces. A hidden name is renamed.
  int Place(int fd, int dirFd, const std::string& name);
  // Takes the hidden name away (nothing for an unnamed file); the descriptor stays open.
  void Remove();

 private:
  int dirFd_ = -1;
  bool unnamed_ = false;
  std::string hiddenName_;
};
