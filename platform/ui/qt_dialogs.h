#pragma once
// The dialog provider of the running program: Qt message boxes and the Qt save dialog.
// Message dialogs carry the class library's English captions ("Error", "Confirm",
// "Warning", "Information") and button texts; the error box carries the application title.

#include <QString>
#include <functional>

#include "platform/core/dialogs.h"

class TQtDialogProvider : public TDialogProvider {
 public:
  explicit TQtDialogProvider(std::function<QString()> applicationTitle) : title_(std::move(applicationTitle)) {}
  void ShowErrorBox(const std::string& text) override;
  int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool ExecuteSaveDialog(TSaveDialogRequest& request) override;

 private:
  std::function<QString()> title_;
};

// "name|pattern|name|pattern" as Qt name filters ("name (pattern)").
QStringList SaveDialogNameFilters(const std::string& filter);
