// The grid's copy and paste through the Qt clipboard, in process on the offscreen platform:
// the MIME types and bytes a copy leaves, what it replaces and what it keeps, which type a
// paste reads, and that the data set's controls and the grid's position come back on every
// path, failures included. Also the grid view's edit keys through the installed actions.

#include <QKeyEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include "clipboard_test_support.h"
#include "gridexport/edit/delete_selection.h"
#include "gridexport/export/export_rtf.h"
#include "gridexport/export/export_text.h"
#include "gridexport/edit/vcldbif.h"
#include "platform/core/exceptions.h"
#include "platform/grid/view/dbgridx_view.h"

using namespace std::string_literals;

namespace {

// Every test here needs the one QApplication with the grid formats and the Qt clipboard installed;
// TestApp makes it on the first call only.
class QtClipboard : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
};

// Content of "another program": HTML and a type of its own.
void PutForeignContent() {
  // setMimeData takes ownership of the QMimeData, so each content is a fresh heap object that is
  // never deleted here.
  auto* data = new QMimeData;
  data->setHtml(QStringLiteral("<b>theirs</b>"));
  data->setData(QStringLiteral("application/x-other"), QByteArray("other"));
  QGuiApplication::clipboard()->setMimeData(data);
}
// Sorted, to match what ClipboardTypes returns.
const QStringList kForeignTypes{"application/x-other", "text/html"};

void PutMime(std::initializer_list<std::pair<const char*, std::string>> items) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : items) {
    data->setData(QString::fromLatin1(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  QGuiApplication::clipboard()->setMimeData(data);
}

// Two integer columns a and b over five records (i, 10 i); the fourth is current.
struct NumberGrid : TestGrid {
  NumberGrid() : TestGrid({{"a", ftInteger}, {"b", ftInteger}}) {
    AddColumn("a");
    AddColumn("b");
    for (int i = 1; i <= 5; ++i) AddRow({Variant::FromInteger(i), Variant::FromInteger(10 * i)});
    // AddRow leaves the data set on its first record, so the current record is set after the rows:
    // record 4, holding 4 and 40.
    ds.SetRecNo(4);
  }
};

// sendEvent delivers each event synchronously, so its effect is visible as soon as Key returns.
void Key(QWidget& target, int key, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(&target, &release);
}

}  // namespace

// No fixture: this test's process never makes an application.
TEST(QtClipboardWithoutApplication, CannotOpenClipboard) {
  // The test means something only while no test in the process has called TestApp yet.
  if (QCoreApplication::instance()) GTEST_SKIP() << "an application already exists in this process";
  RegisterGridClipboardFormats();
  InstallQtClipboard();
  CyrillicGrid g;
  try {
    CopyGridSelection(g.grid, true);
    FAIL() << "no error";
  } catch (const EClipboardException& e) {
    EXPECT_EQ(e.Message(), "Cannot open clipboard");
  }
  // Even after the failed open, the copy re-enables the data set's controls and leaves the
  // clipboard closed.
  EXPECT_FALSE(g.ds.ControlsDisabled());
  EXPECT_EQ(Clipboard().OpenCount(), 0);
}

TEST_F(QtClipboard, ACopyLeavesExactlyTheFourTypesInPlaceOfTheEarlierContent) {
  PutForeignContent();
  ASSERT_EQ(ClipboardTypes(), kForeignTypes);
  CyrillicGrid g;

  // The second argument copies every record: the text holds all three rows although record 2 is
  // current, and it equals ExportToString with wholeDataSet set.
  CopyGridSelection(g.grid, true);

  EXPECT_EQ(ClipboardTypes(), (QStringList{"application/x-vcldbif", "text/csv", "text/plain", "text/rtf"}));
  // text/plain carries no terminating zero, while text/csv and text/rtf below each end in one and
  // the grid format does not.
  EXPECT_EQ(Hex(ClipboardBytes("text/plain")), Hex(kCyrillicText)) << "UTF-8, no terminating 0";
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kCyrillicText);
  EXPECT_EQ(Hex(ClipboardBytes("text/csv")), Hex(CyrillicCsv() + '\0'));
  EXPECT_EQ(ClipboardBytes("text/rtf"), ExportToString(TDBGridXExportAsRTF::Class(), g.grid, true) + '\0');
  // rfind with position 0 returns 0 only when the RTF starts with that header, a starts-with test.
  EXPECT_EQ(ClipboardBytes("text/rtf").rfind("{\\rtf0\\ansi\\ansicpg1251", 0), 0u);
  EXPECT_EQ(ClipboardBytes("application/x-vcldbif"), ExportToString(TDBGridXExportAsVCLDBIF::Class(), g.grid, true));
  EXPECT_EQ(g.ds.RecNo(), 2);
  EXPECT_FALSE(g.ds.ControlsDisabled());
}

// An empty data set still gives a title line, so the copy replaces the earlier content.
TEST_F(QtClipboard, AnEmptyResultStillPutsTheFormats) {
  PutForeignContent();
  TestGrid g({{"fio", ftString, 40}});
  g.AddColumn("fio").Title().SetCaption(Utf8ToAnsi("ФИО"));
  CopyGridSelection(g.grid, true);
  EXPECT_EQ(ClipboardTypes(), (QStringList{"application/x-vcldbif", "text/csv", "text/plain", "text/rtf"}));
  EXPECT_EQ(ClipboardBytes("text/plain"), "ФИО");
  EXPECT_EQ(Hex(ClipboardBytes("text/csv")), Hex(Utf8ToAnsi("\"ФИО\"") + '\0'));
}

TEST_F(QtClipboard, NoResultOrAFailureBeforeTheFirstPutKeepsTheClipboard) {
  {
    SCOPED_TRACE("no open data set");
    PutForeignContent();
    CyrillicGrid g;
    g.ds.Close();
    // With the data set closed the copy has nothing to put and leaves the foreign content
    // untouched.
    CopyGridSelection(g.grid, true);
    EXPECT_EQ(ClipboardTypes(), kForeignTypes);
    EXPECT_EQ(ClipboardBytes("text/html"), "<b>theirs</b>");
  }
  {
    SCOPED_TRACE("the text export fails");
    PutForeignContent();
    CyrillicGrid g;
    // Throwing on the very first cell fails the text export, the first one, before anything
    // reaches the clipboard.
    g.grid.OnGetCellParams = [](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) {
      throw EConvertError("cell failed");
    };
    EXPECT_THROW(CopyGridSelection(g.grid, true), EConvertError);
    EXPECT_EQ(ClipboardTypes(), kForeignTypes);
    EXPECT_EQ(Clipboard().OpenCount(), 0);
  }
  {
    SCOPED_TRACE("the RTF export fails: the formats put before it stay");
    PutForeignContent();
    CyrillicGrid g;
    int calls = 0;
    g.grid.OnGetCellParams = [&](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) {
      // Three rows by two columns make 6 cell calls per export, so the 13th call, the first of the
      // RTF export, throws after text and CSV were put.
      if (++calls > 12) throw EConvertError("cell failed");  // text and CSV make 6 calls each
    };
    EXPECT_THROW(CopyGridSelection(g.grid, true), EConvertError);
    EXPECT_EQ(ClipboardTypes(), (QStringList{"text/csv", "text/plain"}));
    EXPECT_EQ(ClipboardBytes("text/plain"), kCyrillicText);
  }
}

TEST_F(QtClipboard, APasteReadsTheGridFormatElseText) {
  TestGrid source({{"s", ftString, 20}, {"n", ftInteger}});
  source.AddColumn("s");
  source.AddColumn("n");
  source.AddRow({Variant::FromString(Utf8ToAnsi("Ёж")), Variant::FromInteger(1)});
  // Exported once and reused as the grid-format content of the first case.
  const std::string vcldbif = ExportToString(TDBGridXExportAsVCLDBIF::Class(), source.grid, true);
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> content;
    const char* dump;  // UTF-8
  };
  const std::vector<Case> cases = {
      {"the grid format wins over text",
       {{"application/x-vcldbif", vcldbif}, {"text/plain", "Text\t7"}}, "Ёж|1;-|0;-|0"},
      {"UTF-8 text with Linux line ends", {{"text/plain", "Щи\t7\nБорщ\t8\n"}}, "Щи|7;Борщ|8;-|0"},
      {"text with CR LF and a character CP1251 lacks", {{"text/plain", "Дом ★\t7\r\n"}}, "Дом ?|7;-|0;-|0"},
      {"neither: CSV, RTF and HTML are never read",
       {{"text/csv", "\"x\";\"5\"\0"s}, {"text/rtf", "{\\rtf1 x}"}, {"text/html", "<b>y</b>"}}, "-|0;-|0;-|0"},
      // A file manager's copied file is a list of addresses, not text.
      {"only text/uri-list is not text", {{"text/uri-list", "file:///tmp/a\r\n"}}, "-|0;-|0;-|0"},
      {"text/plain naming UTF-8", {{"text/plain;charset=utf-8", "Щи\t7\n"}}, "Щи|7;-|0;-|0"},
      {"text/plain naming UTF-8 in quotes and capitals", {{"text/plain; Charset=\"UTF-8\"", "Щи\t7\n"}},
       "Щи|7;-|0;-|0"},
      {"UTF8_STRING", {{"UTF8_STRING", "Борщ\t8"}}, "Борщ|8;-|0;-|0"},
      // Another charset is decoded by its name: "Щи" in ISO 8859-5, then in Windows-1251.
      {"text/plain in ISO 8859-5", {{"text/plain;charset=iso-8859-5", "\xC9\xD8\t7"}}, "Щи|7;-|0;-|0"},
      {"text/plain in windows-1251", {{"text/plain;charset=windows-1251", "\xD9\xE8\t7"}}, "Щи|7;-|0;-|0"},
      {"a charset nobody knows is not text", {{"text/plain;charset=x-no-such", "Text\t7"}}, "-|0;-|0;-|0"},
      {"UTF-8 wins over another charset",
       {{"text/plain;charset=iso-8859-5", "\xC9\xD8\t1"}, {"text/plain;charset=utf-8", "Щи\t2"}}, "Щи|2;-|0;-|0"},
      {"text/plainer is not text/plain", {{"text/plainer", "Text\t7"}}, "-|0;-|0;-|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : c.content) {
      data->setData(QString::fromLatin1(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    QGuiApplication::clipboard()->setMimeData(data);
    // A case is pasteable when its dump differs from the three untouched placeholder rows, and
    // HasFormat must say the same.
    const bool pasted = std::string(c.dump) != "-|0;-|0;-|0";
    EXPECT_EQ(Clipboard().HasFormat(CF_TEXT) || Clipboard().HasFormat(VcldbifClipboardFormat), pasted)
        << "what can be pasted is what a paste reads";
    TestGrid g({{"s", ftString, 20}, {"n", ftInteger}});
    g.AddColumn("s");
    g.AddColumn("n");
    // Three placeholder rows that a paste overwrites from the first record, the current one after
    // AddRow.
    for (int i = 0; i < 3; ++i) g.AddRow({Variant::FromString("-"), Variant::FromInteger(0)});
    // Without appending, a paste can only overwrite these three rows in place, so the dumps keep
    // exactly three records.
    g.grid.AllowedOperations.Exclude(alopAppendX);
    // With no scripted answers any dialog would get mrYes, and the check below requires that none
    // was asked.
    ScriptedDialogs dialogs;
    PasteIntoGrid(g.grid, false);
    // Dump returns ANSI bytes, converted here to compare with the UTF-8 literals.
    EXPECT_EQ(AnsiToUtf8(Dump(g.ds)), c.dump);
    EXPECT_TRUE(dialogs.asked.empty());
  }
}

TEST_F(QtClipboard, APasteRightAfterACopyImportsTheGridFormat) {
  CyrillicGrid from;
  CopyGridSelection(from.grid, true);
  // The text would bring the title line as a first row; the grid format brings the values.
  TestGrid to({{"fio", ftString, 40}, {"tel", ftString, 20}});
  to.AddColumn("fio");
  to.AddColumn("tel");
  PasteIntoGrid(to.grid, false);
  // Smith's null telephone comes back as null (~), not as an empty string.
  EXPECT_EQ(AnsiToUtf8(Dump(to.ds)), "Иванов И.И.|22-33-44;Петрова Ё.|5-55;Smith|~");
  EXPECT_EQ(ClipboardTypes(), (QStringList{"application/x-vcldbif", "text/csv", "text/plain", "text/rtf"}))
      << "a paste leaves the clipboard as it was";
}

TEST_F(QtClipboard, ControlsEnabledAndPositionRestoredOnEveryPath) {
  TestGrid donor({{"a", ftInteger}, {"b", ftInteger}});
  donor.AddColumn("a");
  donor.AddColumn("b");
  donor.AddRow({Variant::FromInteger(7), Variant::FromInteger(70)});
  // The donor's single record (7, 70) in the grid format, for the paste cases.
  const std::string vcldbif = ExportToString(TDBGridXExportAsVCLDBIF::Class(), donor.grid, true);
  struct Case {
    const char* name;
    bool paste;
    std::vector<std::pair<const char*, std::string>> content;  // for a paste
    bool failingExport;                                        // for a copy
    std::deque<int> answers;
    const char* error;  // nullptr: none; "" : the silent abort
    const char* dump;
  };
  const std::vector<Case> cases = {
      {"a copy", false, {}, false, {}, nullptr, "1|10;2|20;3|30;4|40;5|50"},
      {"a copy whose export throws midway", false, {}, true, {}, "cell failed", "1|10;2|20;3|30;4|40;5|50"},
      {"a paste of the grid format", true, {{"application/x-vcldbif", vcldbif}}, false, {}, nullptr,
       "1|10;7|70;3|30;4|40;5|50"},
      {"a paste of a damaged grid format", true, {{"application/x-vcldbif", "VCLDBIX"}}, false, {},
       kVCLDBIFFormatError, "1|10;2|20;3|30;4|40;5|50"},
      {"a paste of text with a lone CR", true, {{"text/plain", "8\r9"}}, false, {},
       "TDBGridXImportAsText.CheckState: Invalid text format", "1|10;2|20;3|30;4|40;5|50"},
      {"a paste whose store error is answered No", true, {{"text/plain", "8\t80\r\nx\t90\r\n"}}, false, {mrNo}, "",
       "1|10;8|80;3|30;4|40;5|50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : c.content) {
      data->setData(QString::fromLatin1(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    QGuiApplication::clipboard()->setMimeData(data);
    NumberGrid g;
    // Selects columns 0 to 1 over records 2 and 3. A paste writes from record 2, so the
    // grid-format case turns record 2 into 7|70.
    g.grid.Selection().SelectRect(0, 1, g.At(2), g.At(3));
    g.grid.SetTopRow(1);
    // The top row as the grid reports it after the scroll, compared again at the end.
    const int top = g.grid.TopRow();
    int calls = 0;
    if (c.failingExport) {
      g.grid.OnGetCellParams = [&](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) {
        // The counter runs across all the exports of one copy, and the sixth cell call throws.
        if (++calls == 6) throw EConvertError("cell failed");
      };
    }
    // In the store-error case, record 2 takes 8|80, then x cannot be stored as an integer in
    // record 3. The mrNo answer aborts silently and record 3 keeps 30.
    ScriptedDialogs dialogs(c.answers);
    std::string error = "(none)";
    try {
      if (c.paste) {
        PasteIntoGrid(g.grid, false);
      } else {
        CopyGridSelection(g.grid, false);
      }
    } catch (const EAbort&) {
      // An empty message marks the silent abort, matching the Case field's "" convention.
      error = "";
    } catch (const Exception& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error ? c.error : "(none)");
    // Whatever the path, the checks below require controls enabled, record 4 current, the same top
    // row, browse state and a closed clipboard.
    EXPECT_FALSE(g.ds.ControlsDisabled());
    EXPECT_EQ(g.ds.RecNo(), 4);
    EXPECT_EQ(g.grid.TopRow(), top);
    EXPECT_EQ(g.ds.State(), dsBrowse);
    EXPECT_EQ(Dump(g.ds), c.dump);
    EXPECT_EQ(Clipboard().OpenCount(), 0);
  }
}

TEST_F(QtClipboard, CannotOpenClipboardOffTheApplicationThread) {
  std::string message;
  // The clipboard may be opened only on the application's thread, so the open from this worker
  // must raise.
  std::thread worker([&] {
    try {
      Clipboard().Open();
      Clipboard().Close();
    } catch (const EClipboardException& e) {
      message = e.Message();
    }
  });
  worker.join();
  EXPECT_EQ(message, "Cannot open clipboard");
}

TEST_F(QtClipboard, TheGridViewsEditKeysRunTheActions) {
  InstallGridEditActions();
  NumberGrid g;
  g.grid.EditActions = {geaCopyX, geaCutX, geaPasteX, geaDeleteX};
  TDBGridXView view(g.grid);
  view.resize(300, 200);
  // The two answers confirm the clear of Ctrl+Delete and the record deletion of Shift+Delete, the
  // two questions checked at the end.
  ScriptedDialogs dialogs({mrOk, mrOk});

  // Column b over records 1 and 2, so the copy gives its title and two values, with no line end
  // after the last.
  g.grid.Selection().SelectRect(1, 1, g.At(1), g.At(2));
  Key(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardBytes("text/plain"), "b\r\n10\r\n20");

  // Ctrl+V overwrites from the current record (the selection cleared first).
  g.grid.Selection().Clear();
  // With no selection the paste starts at the current record and column: record 4, column a, so
  // "9\t90" overwrites 4|40.
  g.ds.SetRecNo(4);
  g.grid.SetSelectedIndex(0);
  PutMime({{"text/plain", "9\t90\n"}});
  Key(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Dump(g.ds), "1|10;2|20;3|30;9|90;5|50");

  // Ctrl+Delete clears the selected cell, column a of record 1, which becomes null.
  g.grid.Selection().SelectRect(0, 0, g.At(1), g.At(1));
  Key(view, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Dump(g.ds), "~|10;2|20;3|30;9|90;5|50");

  g.grid.Selection().SelectRecords({g.At(2)});
  // The cut copies the whole selected record with both column titles before deleting it, leaving
  // four records.
  Key(view, Qt::Key_Delete, Qt::ShiftModifier);  // cut
  EXPECT_EQ(Dump(g.ds), "~|10;3|30;9|90;5|50");
  EXPECT_EQ(ClipboardBytes("text/plain"), "a\tb\r\n2\t20");
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"Clear selected cells?", "Delete record?"}));
  // Clears the edit-action handlers again, so tests that run later in this process do not use
  // them.
  SetGridEditActionHandlers({});
}
