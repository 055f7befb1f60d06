// Memory that runs out during a command of the search window (a search, a sort, an export, a
// copy, a paste into a search field): the command ends in the error box with a memory message,
// the window is left as a failed command leaves it, and a smaller command works right after
// under the same limit.
//
// The commands run in a child process under an address-space limit (RLIMIT_AS) lowered to what
// the child holds plus a margin just before each command. No events but queued calls are
// processed while a limit holds: Qt's raster painting hands large fills to worker threads, and
// where no thread can be started for want of address space it waits for them for ever. The
// window paints once each limit is gone.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/app_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/memory_limit.h"
#include "tests/support/repeated_rows.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// demo.mdb's 2,000 rows 500 times over: 1,000,000 rows, each telephone number 500 times.
constexpr int kCopies = 500;
constexpr int kRows = 2000 * kCopies;
const char* const kOneNumber = "2000000";  // the first row's

// Why a test that runs the window in a child process cannot run here, or nullptr. Under
// AddressSanitizer, which holds terabytes of address space, no address-space limit can be set.
// A Qt application made before the fork cannot serve the child: its threads stay behind, and
// painting waits for them for ever (ctest runs each test in a process of its own).
const char* ChildWindowUnavailable() {
  if (kUnderAddressSanitizer) return "AddressSanitizer: no address-space limit can be set under it";
  if (QCoreApplication::instance()) return "the Qt application exists already: run the test in a process of its own";
  return nullptr;
}

// Room for a small command's working memory, but not for the 4 MB that a million rows' list
// or record index takes.
constexpr std::size_t kSmallMargin = 2 << 20;

// What a failed command must leave as it was.
struct TWindowState {
  bool open = false;
  int rows = 0;
  int recNo = 0;
  AnsiString sort;
  int topRow = 0;
  QString status;
  QString clipboard;
  std::vector<std::string> files;
  bool busyCursor = false;

  bool operator==(const TWindowState&) const = default;
  std::string Text() const {
    std::string files_;
    for (const std::string& f : files) files_ += " " + f;
    return Format(
        "open %d, %d rows, record %d, sort \"%s\", top row %d, status \"%s\", clipboard \"%.20s\", files%s, busy %d",
        open, rows, recNo, AnsiToUtf8(sort).c_str(), topRow, status.toStdString().c_str(),
        clipboard.toStdString().c_str(), files_.c_str(), busyCursor);
  }
};

// The window in the child process.
struct TChildWindow {
  explicit TChildWindow(const TProgramFolder& folder) : folder(folder), form(folder.ExecutablePath()) {
    form.show();
    QApplication::processEvents();
  }

  // Searches the owner's names from the left, or the telephone numbers anywhere or in full.
  void SearchName(const char* name) {
    form.fio->setText(U(name));
    form.phone->clear();
    form.BitBtn1->click();
  }
  void SearchNumber(const char* text, bool whole) {
    form.fio->clear();
    form.discrete->setChecked(whole);
    form.phone->setText(U(text));
    form.BitBtn1->click();
  }
  void SearchAll() { SearchNumber("%", false); }  // every row has a number
  void SearchOneNumber() { SearchNumber(kOneNumber, true); }
  void SortByOwner() { form.DBS.OnTitleClick(form.DBS.Columns()[1]); }  // as a click raises it
  void Export(const char* name, int filterIndex) {
    dialogs.saveAnswers.push_back({true, folder.Path(name), filterIndex});
    form.export_->click();
  }
  void Copy() { form.N1->trigger(); }

  TWindowState State() const {
    TWindowState s;
    s.open = form.ADOQuery1.Active();
    s.rows = form.DBS.DataSet()->DisplayRowCount();
    s.recNo = form.ADOQuery1.RecNo();
    s.sort = form.ADOQuery1.Sort();
    s.topRow = form.DBS.TopRow();
    s.status = form.StatusBar1->Panels(0).Text();
    s.clipboard = QGuiApplication::clipboard()->text();
    s.busyCursor = QApplication::overrideCursor() != nullptr;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
      s.files.push_back(entry.path().filename().string());
    }
    std::sort(s.files.begin(), s.files.end());
    return s;
  }
  // Requires the error boxes so far to be exactly `boxes`.
  void RequireErrors(const std::vector<std::string>& boxes, const std::string& when) const {
    std::string shown;
    for (const std::string& e : dialogs.errors) shown += "\n  " + e;
    Require(dialogs.errors == boxes, when + ": the error boxes were" + (shown.empty() ? " none" : shown));
  }

  const TProgramFolder& folder;
  TScriptedDialogs dialogs;  // made before the window, as the program's provider is
  TForm1 form;
};

struct TMemoryCase {
  const char* name;
  std::size_t margin;
  // A command of the big kind, run on the result of every row, its current record moved off
  // the first; then the same command on the 500 rows of one number.
  std::function<void(TChildWindow&)> command;
  const char* box;
  // Whether the smaller command did its work.
  std::function<bool(TChildWindow&)> worked;
};

}  // namespace

TEST(WindowMemory, ACommandThatRunsOutOfMemoryEndsInTheErrorBoxAndTheWindowGoesOn) {
  if (const char* why = ChildWindowUnavailable()) GTEST_SKIP() << why;
  auto copied = [](TChildWindow&) { return QGuiApplication::clipboard()->text().count(U(kOneNumber)) == 500; };
  auto fileOf = [](TChildWindow& w, const char* name) { return std::filesystem::file_size(w.folder.Path(name)) > 0; };
  const TMemoryCase cases[] = {
      {"a sort", kSmallMargin, [](TChildWindow& w) { w.SortByOwner(); }, "Not enough memory to sort.",
       [](TChildWindow& w) { return w.form.ADOQuery1.Sort() == "vlad"; }},
      // The text goes straight to its file; the record index to find the current record again
      // finds no room.
      {"an export as text", kSmallMargin, [](TChildWindow& w) { w.Export("rows.txt", 1); },
       "Not enough memory to export.", [fileOf](TChildWindow& w) { return fileOf(w, "rows.txt"); }},
      // The index has room; the RTF body, gathered in memory before it is written, has not.
      {"an export as RTF", 32 << 20, [](TChildWindow& w) { w.Export("rows.rtf", 4); },
       "Out of memory while expanding memory stream.", [fileOf](TChildWindow& w) { return fileOf(w, "rows.rtf"); }},
      {"a copy", kSmallMargin, [](TChildWindow& w) { w.Copy(); }, "Not enough memory to copy to the clipboard.",
       copied},
      // The tab-separated text (48 MB) has room in the copy's buffer; its conversion to UTF-16
      // for the clipboard has not.
      {"a copy whose text has room", 128 << 20, [](TChildWindow& w) { w.Copy(); },
       "Not enough memory to copy to the clipboard.", copied},
  };

  TProgramFolder folder;
  folder.WriteFile("spr.mdb", RepeatKrayRows(ReadFileBytes(std::string(SPR_FIXTURES_DIR) + "/jet/demo.mdb"), kCopies));
  const TChildOutcome outcome = RunInChild([&] {
    MapBigAllocationsApart();
    TestApp();
    TChildWindow w(folder);
    std::vector<std::string> boxes;

    // The search: the table is loaded by a first search; a search of every row then finds no
    // room for its list of rows. The grid empties, and the count of the search before stays.
    w.SearchName("Ив");
    const QString count = w.State().status;
    Require(count == U("Найдено 59000 записей."), "the first search: " + count.toStdString());
    {
      TAddressSpaceLimit limit(kSmallMargin);
      w.SearchAll();
      boxes.push_back("Not enough memory to search.");
      w.RequireErrors(boxes, "a search of every row");
      const TWindowState after = w.State();
      Require(
          !after.open && after.rows == 0 && after.status == count && !after.busyCursor && w.form.phone->text() == "%",
          "after the failed search: " + after.Text());
      w.SearchOneNumber();
      w.RequireErrors(boxes, "a search of one number after it");
      Require(w.State().status == U("Найдено 500 записей."), "the search of one number: " + w.State().Text());
    }
    QApplication::processEvents();

    for (const TMemoryCase& c : cases) {
      QGuiApplication::clipboard()->setText(QStringLiteral("before"));
      w.SearchAll();
      w.form.ADOQuery1.MoveBy(10);
      QApplication::processEvents();
      const TWindowState before = w.State();
      Require(before.rows == kRows && before.recNo == 11, std::string(c.name) + ", before: " + before.Text());
      {
        TAddressSpaceLimit limit(c.margin);
        c.command(w);
        boxes.push_back(c.box);
        w.RequireErrors(boxes, c.name);
        const TWindowState after = w.State();
        Require(after == before, std::string(c.name) + " changed the window: " + after.Text());
        w.SearchOneNumber();
        c.command(w);
        w.RequireErrors(boxes, std::string(c.name) + " of one number's rows after it");
        Require(c.worked(w), std::string(c.name) + " of one number's rows did not work: " + w.State().Text());
      }
      QApplication::processEvents();
    }
    w.RequireErrors(boxes, "at the end");
  });
  ASSERT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

TEST(WindowMemory, APasteIntoASearchFieldThatFindsNoMemoryEndsInTheErrorBoxAndLeavesTheField) {
  if (const char* why = ChildWindowUnavailable()) GTEST_SKIP() << why;
  struct TPasteCase {
    const char* name;
    std::function<void()> fill;  // puts 16 MB of text on the clipboard
    const char* box;
  };
  const TPasteCase cases[] = {
      // Put by the program's clipboard object, as a copy puts its rows: the copy of its block
      // that the field is handed finds no room.
      {"the program's own rows",
       [] { Clipboard().SetAsHandle(CF_UNICODETEXT, Utf16ToBytes(std::u16string(8 << 20, u'ж'))); },
       "Not enough memory to paste the copied rows."},
      // Another program's text: the field's own insert (Qt's) finds no room, and the
      // application's last guard catches it.
      {"another program's text", [] { QGuiApplication::clipboard()->setText(QString(8 << 20, QChar(u'ж'))); },
       "Out of memory."},
  };

  TProgramFolder folder;
  folder.CopyDatabase();
  const TChildOutcome outcome = RunInChild([&] {
    MapBigAllocationsApart();
    TestApp();
    TChildWindow w(folder);
    QLineEdit* field = w.form.fio;
    std::vector<std::string> boxes;
    for (const TPasteCase& c : cases) {
      const std::string name = c.name;
      field->setText(U("Ив"));
      c.fill();
      {
        TAddressSpaceLimit limit(kSmallMargin);
        Key(field, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the box comes after the event
        boxes.push_back(c.box);
        w.RequireErrors(boxes, name);
        Require(field->text() == U("Ив"),
                name + ": the field holds " + std::to_string(field->text().size()) + " characters");
        QGuiApplication::clipboard()->setText(U("анов"));
        Key(field, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        w.RequireErrors(boxes, name + ", then a small paste");
        Require(field->text() == U("Иванов"), name + ": the small paste gave " + field->text().toStdString());
      }
      QApplication::processEvents();
    }
  });
  ASSERT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

// Qt's own handlers do not run through the program's guard: the application catches what an
// event's delivery raises and shows it once the event is done, one box at a time. (An object
// of our own stands for Qt's widget here: Qt's widget library runs no clean-up on the way
// out of an exception, so a widget's own handler leaves a few bytes behind.)
TEST(WindowMemory, WhatAnEventsDeliveryRaisesIsShownOnceTheEventIsDone) {
  TestApp();
  TScriptedDialogs dialogs;
  struct TFailingObject : QObject {
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw std::bad_alloc();
      return QObject::event(e);
    }
  } object;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&object, &event);
  EXPECT_TRUE(dialogs.errors.empty()) << "a box inside the event";
  QCoreApplication::sendEvent(&object, &event);  // while the first one's box is due
  QApplication::processEvents();
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Out of memory."});
  QCoreApplication::postEvent(&object, new QEvent(QEvent::User));  // delivered by the event loop
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Out of memory.", "Out of memory."}));
}
