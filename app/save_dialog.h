#pragma once
// TSaveDialog: the window's save dialog. Execute shows it through the dialog provider with
// FileName proposed and the type FilterIndex preselected; when the user confirms, FileName
// is the chosen file's full path and FilterIndex the chosen type, else both stay as they
// were. An existing file is chosen without a question, and no extension is added.

#include <string>

class TSaveDialog {
 public:
  std::string FileName;     // UTF-8
  std::string Filter;       // "name|pattern|name|pattern...", UTF-8
  int FilterIndex = 1;      // the types count from 1

  bool Execute();
};
