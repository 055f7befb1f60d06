#pragma once
// A fresh folder under the temporary directory for one test, removed with everything in it at
// the end (its own and its subfolders' permissions are opened up first, so a test may leave a
// folder read-only).

#include <string>
#include <vector>

class TempFolder {
 public:
  // The folder is named <prefix>-XXXXXX; raises std::runtime_error when it cannot be made.
  explicit TempFolder(const std::string& prefix = "spr-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's own path.
  const std::string& Dir() const { return dir_; }
  // The path of a name (or a relative path) in the folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The names the folder holds, sorted.
  std::vector<std::string> Names() const;
  // Whole-file writes and reads of a name in the folder (see file_bytes.h).
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::string dir_;
};
