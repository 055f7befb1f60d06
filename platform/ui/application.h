#pragma once
// The application object: the Qt application, its fixed title and the Qt dialog provider
// (the standard error box). Event handlers run through GuardedCall
// (platform/core/guarded_call.h), so that no exception reaches Qt.
//
// Qt lets no exception pass its event loop (one that tries ends the program), and its own
// widgets' handlers raise some: a QLineEdit whose paste finds no memory for the text throws
// std::bad_alloc. The Qt application made here is the last guard: an exception that leaves
// any event's delivery is shown in the error box once that event is done (ErrorMessage,
// exceptions.h: "Out of memory."). Qt's GUI libraries run no clean-up on an exception's way
// out, so such a failure may leave a few of Qt's bytes behind; the program goes on.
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

 private:
  std::string title_;
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<TQtDialogProvider> dialogs_;
};

// The process's application object.
TApplication& Application();

// Shows an exception in the error box once the event in hand is done, for code that Qt calls
// where no exception may go and no box should open (the application's last guard; the
// clipboard answering another program's paste). `action` completes a memory message as
// GuardedCall's does. One box at a time: what fails while one is due or showing comes from
// the same cause and is not shown again. Never throws; an exception with no room even to be
// reported is dropped.
void ShowExceptionAfterEvent(std::exception_ptr error, const char* action = nullptr) noexcept;
