#pragma once
// Helpers for the importer tests: a dialog provider that answers message dialogs from a
// script and records what was asked, the import of a byte string, and a dump of a data
// set's values.

#include <deque>
#include <string>
#include <vector>

#include "gridexport/import/import_driver.h"
#include "platform/core/dialogs.h"
#include "platform/data/data_set.h"

// Installed for its lifetime. Each message dialog takes the next scripted answer (mrYes when
// the script is used up) and records its text.
class ScriptedDialogs : public TDialogProvider {
 public:
  explicit ScriptedDialogs(std::deque<int> answers = {}) : answers_(std::move(answers)) {
    before_ = SetDialogProvider(this);
  }
  ~ScriptedDialogs() override { SetDialogProvider(before_); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void ShowErrorBox(const std::string& text) override { errors.push_back(text); }
  int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    asked.push_back(text);
    types.push_back(type);
    lastButtons = buttons;
    if (answers_.empty()) return mrYes;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  bool ExecuteSaveDialog(TSaveDialogRequest&) override { return false; }

  std::vector<std::string> asked;
  std::vector<TMsgDlgType> types;
  TMsgDlgButtons lastButtons;
  std::vector<std::string> errors;

 private:
  std::deque<int> answers_;
  TDialogProvider* before_ = nullptr;
};

// Imports the bytes with an importer of the class.
inline void ImportBytes(const TDBGridXImportClass& cls, TCustomDBGridX& grid, const std::string& bytes,
                        bool wholeDataSet = false) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  ImportGridFromStream(cls, grid, s, wholeDataSet);
}

// The data set's records as "v|v|v;v|v|v" (fields in order, null as "~"), read without
// leaving the current record.
inline std::string Dump(TDataSet& ds) {
  std::string out;
  TBookmark keep = ds.GetBookmark();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    if (!out.empty()) out += ';';
    for (int i = 0; i < ds.FieldCount(); ++i) {
      if (ds.Field(i).FieldKind != fkData) continue;
      if (i) out += '|';
      out += ds.Field(i).IsNull() ? std::string("~") : ds.Field(i).AsString();
    }
  }
  if (keep != kNoBookmark && ds.BookmarkValid(keep)) ds.GotoBookmark(keep);
  return out;
}
