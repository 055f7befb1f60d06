#pragma once
// What the view's tests share: the application object (offscreen), a dialog provider that
// answers from a script, the search window's grid over a small directory, and input helpers.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "app/directory_grid.h"
#include "platform/core/dialogs.h"
#include "platform/data/mem_data_set.h"
#include "platform/grid/view/dbgridx_view.h"
#include "platform/grid/view/view_style.h"

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "grid_view_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    EnsureTahomaFont();
    return a;
  }();
  return *app;
}

// Answers message dialogs with `answer` and remembers every text shown (UTF-8).
class TScriptedDialogs : public TDialogProvider {
 public:
  TScriptedDialogs() { previous_ = SetDialogProvider(this); }
  ~TScriptedDialogs() override { SetDialogProvider(previous_); }
  void ShowErrorBox(const std::string& text) override { errors.push_back(text); }
  int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    messages.push_back(text);
    return answer;
  }
  bool ExecuteSaveDialog(TSaveDialogRequest&) override { return false; }

  int answer = mrOk;
  std::vector<std::string> errors;
  std::vector<std::string> messages;

 private:
  TDialogProvider* previous_ = nullptr;
};

// An editable in-memory data set that counts the values read from its storage.
class TCountingDataSet : public TMemDataSet {
 public:
  mutable long long reads = 0;

 protected:
  Variant StoreValue(int pos, int fieldNo) const override {
    ++reads;
    return TMemDataSet::StoreValue(pos, fieldNo);
  }
  bool StoreIsNull(int pos, int fieldNo) const override {
    ++reads;
    return TMemDataSet::StoreIsNull(pos, fieldNo);
  }
  std::string_view StoreText(int pos, int fieldNo) const override {
    ++reads;
    return TMemDataSet::StoreText(pos, fieldNo);
  }
};

// Counts the events a data set tells its observers.
class TEventCounter : public TDataSetObserver {
 public:
  void DataEvent(TDataSet*, TDataEvent event) override { ++counts[static_cast<int>(event)]; }
  int Count(TDataEvent event) const { return counts[static_cast<int>(event)]; }
  int counts[6] = {};
};

// The search window's grid (its options, fonts and five columns, app/directory_grid.h) over an editable
// directory of `rows` records: numer "n<i>", vlad "owner <i>", street "street <i % 3>",
// numhome "<i>", numdoor "<i % 5>".
struct TDirectoryGrid {
  TCountingDataSet ds;
  TDataSource source{&ds};
  TDBGridX grid;
  std::unique_ptr<TDBGridXView> view;

  explicit TDirectoryGrid(int rows = 10, QSize size = QSize(673, 193)) {
    TestApp();
    for (const char* f : {"numer", "vlad", "street", "numhome", "numdoor"}) ds.AddFieldDef(f, ftString, 40);
    ds.Open();
    for (int i = 1; i <= rows; ++i) {
      ds.Append();
      ds.FieldByName("numer").SetAsString("n" + std::to_string(i));
      ds.FieldByName("vlad").SetAsString("owner " + std::to_string(i));
      ds.FieldByName("street").SetAsString("street " + std::to_string(i % 3));
      ds.FieldByName("numhome").SetAsString(std::to_string(i));
      ds.FieldByName("numdoor").SetAsString(std::to_string(i % 5));
      ds.Post();
    }
    ds.First();
    ConfigureDirectoryGrid(grid);
    grid.SetDataSource(&source);
    AddDirectoryColumns(grid);
    view = std::make_unique<TDBGridXView>(grid);
    view->resize(size);
    view->show();
    QApplication::processEvents();
  }
  ~TDirectoryGrid() { view.reset(); }

  int Row() const { return ds.CurrentDisplayRow(); }
  TBookmark At(int row) const { return ds.DisplayRowBookmark(row); }
};

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                held, mods);
  QApplication::sendEvent(target, &e);
}

inline void Click(TDBGridXView& view, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  SendMouse(view.viewport(), QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, pos, Qt::LeftButton, mods);
}

// A key press and release, with the text a keyboard would give (for typed characters).
inline void Key(QWidget& target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(&target, &release);
}
