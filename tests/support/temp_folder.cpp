/*
 * Makes a uniquely named folder with mkdtemp. The destructor adds owner permissions to the folder
 * and each real subfolder before remove_all, so read-only folders left by a test are removed too.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the XXXXXX in pattern's own buffer, which is why dir_
  // takes pattern afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
  dir_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    // Symlinks to folders are not followed, so no permissions outside the folder change.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  // Errors go to ec, so a folder that cannot be removed stays without the destructor throwing.
  fs::remove_all(dir_, ec);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void TempFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(Path(name), bytes);
}

std::string TempFolder::ReadFile(const std::string& name) const { return ReadFileBytes(Path(name)); }
