#pragma once
// The application object: the Qt application, its fixed title and the Qt dialog provider
// (the standard error box). Event handlers run through GuardedCall
// (platform/core/guarded_call.h), so that no exception reaches Qt.
//
// The title names the error box's caption and the window's taskbar (icon) text; it is never
// appended to a window's caption.

#include <QString>
#include <memory>
#include <string>

class QApplication;
class TQtDialogProvider;

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Creates the Qt application (once), loads Qt's Russian texts for its own dialogs and
  // installs the Qt dialog provider. argc and argv are handed to Qt only (the program reads
  // no arguments of its own).
  void Initialize(int& argc, char** argv);
  // UTF-8.
  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }
  QString TitleText() const { return QString::fromStdString(title_); }
  // Runs the message loop until the main window is closed.
  int Run();
  // Removes the dialog provider and ends the Qt application (after the windows are gone).
  void Finalize();

 private:
  std::string title_;
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<TQtDialogProvider> dialogs_;
};

// The process's application object.
TApplication& Application();
