#pragma once
// The application object: the Qt application, its fixed title, the standard error box, and
// the guard through which every event handler runs so that no exception reaches Qt.
//
// The title names the error box's caption and the window's taskbar (icon) text; it is never
// appended to a window's caption.

#include <QString>
#include <exception>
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

  // Shows an exception that left a handler: the standard error box, or nothing for EAbort.
  void HandleException(const std::exception& e);

 private:
  std::string title_;
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<TQtDialogProvider> dialogs_;
};

// The process's application object.
TApplication& Application();

// Runs a handler; an exception that leaves it goes to the standard error box (EAbort: no box).
template <class F>
void RunGuarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    Application().HandleException(e);
  }
}
