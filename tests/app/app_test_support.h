#pragma once
// What the search window's tests share: the application set up as the program sets it up
// (offscreen), a dialog provider that answers from a script, a program folder in a temporary
// directory (an executable's name with its INI file and database beside it), and the window
// made on such a folder.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainf.h"
#include "app/status_bar.h"
#include "gridexport/edit/clipboard_transfer.h"
#include "platform/core/ansi_string.h"
#include "platform/core/dialogs.h"
#include "platform/grid/view/dbgridx_view.h"
#include "platform/grid/view/view_style.h"
#include "platform/ui/application.h"
#include "platform/ui/qt_clipboard.h"
#include "tests/support/temp_folder.h"

// The application object, made once per process as the program makes it: the grid's
// clipboard formats and edit keys, the Qt application, the Qt clipboard, the fixed title.
inline void TestApp() {
  static const bool done = [] {
    RegisterGridClipboardFormats();
    InstallGridEditActions();
    static int argc = 1;
    static char name[] = "app_window_tests";
    static char* argv[] = {name, nullptr};
    Application().Initialize(argc, argv);
    InstallQtClipboard();
    Application().SetTitle(kApplicationTitle);
    EnsureTahomaFont();
    return true;
  }();
  (void)done;
}

// Ends the Qt application after the last test, while Qt's own globals still stand (the
// application object itself lives until the process's static objects go).
class TAppEnvironment : public testing::Environment {
 public:
  void TearDown() override { Application().Finalize(); }
};
inline testing::Environment* const kAppEnvironment = testing::AddGlobalTestEnvironment(new TAppEnvironment);

// The save dialog's answer: confirmed with a file name and a type, or cancelled.
struct TSaveAnswer {
  bool confirm = true;
  std::string fileName;
  int filterIndex = 1;
};

// Answers the dialogs from a script and remembers what was shown (installed over the Qt
// provider that Application().Initialize installed, removed again when it goes).
class TScriptedDialogs : public TDialogProvider {
 public:
  TScriptedDialogs() { previous_ = SetDialogProvider(this); }
  ~TScriptedDialogs() override { SetDialogProvider(previous_); }
  TScriptedDialogs(const TScriptedDialogs&) = delete;
  TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

  void ShowErrorBox(const std::string& text) override {
    errors.push_back(text);
    // Whether the window was on screen when the box came up.
    windowShownAtError.push_back(Form1 && Form1->isVisible());
    cursorOverriddenAtError.push_back(QApplication::overrideCursor() != nullptr);
  }
  int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    messages.push_back(text);
    return mrOk;
  }
  bool ExecuteSaveDialog(TSaveDialogRequest& request) override {
    proposed.push_back(request);
    cursorOverriddenAtSaveDialog.push_back(QApplication::overrideCursor() != nullptr);
    if (saveAnswers.empty()) return false;
    TSaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    if (!answer.confirm) return false;
    request.fileName = answer.fileName;
    request.filterIndex = answer.filterIndex;
    return true;
  }

  std::vector<std::string> errors;
  std::vector<bool> windowShownAtError;
  std::vector<bool> cursorOverriddenAtError;
  std::vector<std::string> messages;
  std::vector<TSaveDialogRequest> proposed;  // what each save dialog was shown with
  std::vector<bool> cursorOverriddenAtSaveDialog;  // whether the busy cursor showed over it
  std::deque<TSaveAnswer> saveAnswers;

 private:
  TDialogProvider* previous_ = nullptr;
};

// A program folder in a new temporary directory: the executable's path (the file itself
// need not exist) and the files the program looks for beside it.
class TProgramFolder {
 public:
  explicit TProgramFolder(const std::string& executableName = "spr")
      : folder_("spr-app"), executable_(folder_.Path(executableName)) {}

  const std::string& Dir() const { return folder_.Dir(); }
  const std::string& ExecutablePath() const { return executable_; }
  std::string Path(const std::string& name) const { return folder_.Path(name); }

  void WriteFile(const std::string& name, const std::string& bytes) const { folder_.WriteFile(name, bytes); }
  // A fixture database of tests/fixtures/jet as spr.mdb (a copy: the original stays untouched).
  void CopyDatabase(const std::string& fixture = "small.mdb", const std::string& name = "spr.mdb") const {
    std::filesystem::copy_file(std::string(SPR_FIXTURES_DIR) + "/jet/" + fixture, Path(name),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Remove(const std::string& name) const { std::filesystem::remove(Path(name)); }

 private:
  TempFolder folder_;
  std::string executable_;
};

// The window on a program folder, with the scripted dialogs installed before it is made.
struct TWindowTest {
  TProgramFolder folder;
  std::unique_ptr<TScriptedDialogs> dialogs;
  std::unique_ptr<TForm1> form;

  TWindowTest() {
    TestApp();
    dialogs = std::make_unique<TScriptedDialogs>();
  }
  ~TWindowTest() {
    form.reset();
    QApplication::processEvents();
  }

  // Makes the window (the caption INI with title when given) on small.mdb unless told else.
  TForm1& Create() {
    form = std::make_unique<TForm1>(folder.ExecutablePath());
    return *form;
  }
  TForm1& CreateOnSmall() {
    folder.CopyDatabase();
    return Create();
  }
  void Show() {
    form->show();
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
  }

  QString Status() const { return form->StatusBar1->Panels(0).Text(); }

  // Fills the search fields (owner, street, house, flat, telephone) and presses "Поиск...".
  void Search(const QString& fio, const QString& street = {}, const QString& dom = {}, const QString& kvart = {},
              const QString& phone = {}) {
    form->fio->setText(fio);
    form->street->setText(street);
    form->dom->setText(dom);
    form->kvart->setText(kvart);
    form->phone->setText(phone);
    form->BitBtn1->click();
  }

  // The "id" values of the open result, in the order the grid shows them.
  std::vector<int> Ids() const {
    std::vector<int> ids;
    TADOQuery& q = form->ADOQuery1;
    if (!q.Active()) return ids;
    for (int row = 0; row < q.DisplayRowCount(); ++row) {
      q.SetPeekRow(row);
      ids.push_back(q.FieldByName("id").AsInteger());
    }
    q.SetPeekRow(-1);
    return ids;
  }
  // A field's text over the open result, in the grid's order (UTF-8).
  std::vector<std::string> Column(const char* field) const {
    std::vector<std::string> values;
    TADOQuery& q = form->ADOQuery1;
    for (int row = 0; q.Active() && row < q.DisplayRowCount(); ++row) {
      q.SetPeekRow(row);
      values.push_back(AnsiToUtf8(q.FieldByName(field).AsString()));
    }
    q.SetPeekRow(-1);
    return values;
  }
};

// Whether the busy cursor was showing at each event the data source passed on while it
// watched (the grid hears of every search, sort, export and copy through such events).
class TBusyCursorWatch : public TDataSetObserver {
 public:
  explicit TBusyCursorWatch(TDataSource& source) : source_(source) { source_.AddObserver(this); }
  ~TBusyCursorWatch() override { source_.RemoveObserver(this); }
  TBusyCursorWatch(const TBusyCursorWatch&) = delete;
  TBusyCursorWatch& operator=(const TBusyCursorWatch&) = delete;

  void DataEvent(TDataSet*, TDataEvent) override {
    const QCursor* c = QApplication::overrideCursor();
    busy.push_back(c && c->shape() == Qt::WaitCursor);
  }
  // Events were seen, and the busy cursor showed at every one.
  bool BusyThroughout() const {
    return !busy.empty() && std::all_of(busy.begin(), busy.end(), [](bool b) { return b; });
  }

  std::vector<bool> busy;

 private:
  TDataSource& source_;
};

// A key press and release, with the text a keyboard would give (typed characters).
inline void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}
// Types the text into the widget one character at a time (Qt Test's keyClicks cannot type
// Cyrillic).
inline void Type(QWidget* target, const QString& text) {
  for (QChar c : text) Key(target, 0, Qt::NoModifier, QString(c));
}

// A left click at a point of the grid's viewport.
inline void Click(TDBGridXView& view, QPoint pos) {
  QWidget* target = view.viewport();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), target->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), target->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}
