#pragma once
// The folders a file replacement works in (see replacement_file.h): opening one, the system's
// temporary folder, the errors by which one refuses new files, and the private hidden names
// that the staged file and the backup of a copy in place take in one.

#include <functional>
#include <string>

// Opens a folder for the *at calls and for its sync. A folder that may be entered but not
// listed still takes new files: it is opened for the calls only then (it cannot be synced).
// Gives the descriptor, or -1 with errno set.
int OpenFolder(const std::string& path);

// The system's temporary folder: the environment's TMPDIR when it is set and not empty, else
// /tmp. Nothing else is read (no TMP, no TEMP).
std::string TemporaryFolderPath();

// Whether the folder open as dirFd takes new entries but lets none be removed or renamed (an
// append-only folder: chattr +a), read from its flags. False where the flags cannot be read.
bool KeepsItsEntries(int dirFd);

// The errors by which a folder refuses a new file, or a file a write: the user's rights, or a
// file system mounted read-only.
bool IsRefusal(int err);

// Makes something under a hidden name beside a file named `target`: "." and the target's name
// (cut so that the whole stays far below the system's 255-byte limit), "." and six random
// letters or digits, then `suffix`. `make` tries one name and gives 0 when it made it, EEXIST
// when the name is taken (the only case in which another name is tried, up to 100 in all),
// else the errno that ends the tries. Gives 0 with the name made in `made`, or the errno.
// Every hidden name of the replacement is made here, each with an operation that fails when
// the name is taken (O_CREAT | O_EXCL, linkat), so nothing of anyone else's is ever reused.
int MakeUnderHiddenName(const std::string& target, const char* suffix,
                        const std::function<int(const std::string& name)>& make, std::string& made);
