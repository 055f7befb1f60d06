/*
 * Splits an executable path into its folder, kept with the trailing slash, and a base name without
 * any ".exe" suffix; also reads the running executable's path from /proc/self/exe.
 */
#include "platform/core/program_files.h"

#include <unistd.h>

#include <climits>

#include "platform/core/ansi_string.h"

ProgramFiles LocateProgramFiles(std::string_view executablePath) {
  ProgramFiles files;
  size_t slash = executablePath.rfind('/');
  std::string_view name = executablePath;
  // With no slash the folder stays empty, so IniPath and DatabasePath give bare relative names.
  if (slash != std::string_view::npos) {
    files.folder = std::string(executablePath.substr(0, slash + 1));
    name = executablePath.substr(slash + 1);
  }
  if (name.size() >= 4 && AnsiSameText(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  files.baseName = std::string(name);
  return files;
}

std::string RunningExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // A failed or empty read gives an empty path.
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}
