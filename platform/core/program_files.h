#pragma once
// Where the program finds its INI file and its database: beside the executable, under the
// executable's base name. The base name is the file name less a trailing ".exe" (any letter
// case) when it has one, else the whole file name: "spr" and "spr.exe" both give "spr".

#include <string>
#include <string_view>

struct ProgramFiles {
  std::string folder;    // the executable's folder, ending in "/"
  std::string baseName;  // the executable's file name less ".exe"
  std::string IniPath() const { return folder + baseName + ".ini"; }
  std::string DatabasePath() const { return folder + baseName + ".mdb"; }
};

ProgramFiles LocateProgramFiles(std::string_view executablePath);
// The absolute path of the running executable.
std::string RunningExecutablePath();
