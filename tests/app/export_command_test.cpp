// The export button: the proposed name and kept file type, the completion of the name by
// the chosen type, the format written, and what happens with no result or an unwritable
// path.

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/app_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

struct TExportTest : TWindowTest {
  TExportTest() {
    CreateOnSmall();
    Search(QString::fromUtf8("Ив"));  // 7 rows
  }
  // Presses "Экспорт" with the dialog answering the name (in the program folder) and type.
  void Export(const std::string& name, int filterIndex) {
    dialogs->saveAnswers.push_back({true, folder.Path(name), filterIndex});
    form->export_->click();
  }
};

struct TCompletionCase {
  const char* chosen;
  int filterIndex;
  const char* written;
};

}  // namespace

TEST(ExportCommand, TheNameIsCompletedByTheChosenTypesExtension) {
  const TCompletionCase cases[] = {
      {"report", 3, "report.htm"},
      {"report.HTM", 3, "report.HTM"},       // letter case does not matter
      {"report.csv", 3, "report.csv.htm"},   // another extension stays and gets one more
      {"reporthtm", 3, "reporthtm"},         // the three letters without a dot are enough
      {"report.txt", 5, "report.txt.xls"},
      {"xl", 5, "xl.xls"},                   // shorter than three characters
      {"отчёт.Rtf", 4, "отчёт.Rtf"},
      {"отчёт", 2, "отчёт.csv"},
  };
  for (const TCompletionCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    TExportTest t;
    t.Export(c.chosen, c.filterIndex);
    ASSERT_TRUE(t.dialogs->errors.empty()) << t.dialogs->errors.front();
    EXPECT_EQ(t.form->SaveDialog1.FileName, t.folder.Path(c.written));
    EXPECT_TRUE(std::filesystem::exists(t.folder.Path(c.written)));
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(t.folder.Dir())) files += entry.path().filename() != "spr.mdb";
    EXPECT_EQ(files, 1u);
  }
}

TEST(ExportCommand, EachTypeWritesItsFormatWithEveryRow) {
  struct TTypeCase {
    int filterIndex;
    std::string start;
  };
  const TTypeCase types[] = {
      {1, Utf8ToAnsi("Телефон\tВладелец\tУлица\tДом\tКвартира\r\n")},
      {2, Utf8ToAnsi("\"Телефон\";\"Владелец\";\"Улица\";\"Дом\";\"Квартира\"\r\n")},
      {3, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">"},
      {4, "{\\rtf"},
      {5, std::string("\x09\x08\x08\x00\x00\x00\x10\x00", 8)},  // the sheet's BOF record
  };
  TExportTest t;
  for (const TTypeCase& c : types) {
    SCOPED_TRACE(c.filterIndex);
    t.Export("out" + std::to_string(c.filterIndex), c.filterIndex);
    const std::string bytes = ReadFileBytes(t.form->SaveDialog1.FileName);
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    // Every record of the result, whatever the grid's selection.
    EXPECT_NE(bytes.find(Utf8ToAnsi("Ившина Ия")), std::string::npos);
    EXPECT_NE(bytes.find(Utf8ToAnsi("ИВАНЕНКО АННА")), std::string::npos);
  }
  const std::string text = ReadFileBytes(t.folder.Path("out1.txt"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);  // the title row and 7 rows, no end after the last
  EXPECT_TRUE(t.dialogs->errors.empty());
}

TEST(ExportCommand, ExportProposesExportEveryTimeAndKeepsTheTypeOfTheLastConfirmedDialog) {
  TExportTest t;
  t.Export("first", 3);
  t.dialogs->saveAnswers.push_back({false, "", 5});  // cancelled: nothing written, type kept
  t.form->export_->click();
  t.Export("second", 2);
  t.form->export_->click();  // no answer left: cancelled
  ASSERT_EQ(t.dialogs->proposed.size(), 4u);
  const int expectedIndex[] = {1, 3, 3, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t.dialogs->proposed[i].fileName, "export") << i;
    EXPECT_EQ(t.dialogs->proposed[i].filterIndex, expectedIndex[i]) << i;
    EXPECT_EQ(t.dialogs->proposed[i].filter, t.form->SaveDialog1.Filter);
  }
  EXPECT_TRUE(std::filesystem::exists(t.folder.Path("first.htm")));
  EXPECT_TRUE(std::filesystem::exists(t.folder.Path("second.csv")));
  EXPECT_EQ(t.form->SaveDialog1.FilterIndex, 2);
}

TEST(ExportCommand, WithNoResultOpenThereIsNoDialogAtAll) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  f.SaveDialog1.FileName = "earlier";
  f.export_->click();  // at start
  EXPECT_EQ(f.SaveDialog1.FileName, "export");  // proposed before anything is tested
  t.Search(QString::fromUtf8("Ив"));
  f.BitBtn2->click();
  f.export_->click();  // after a reset
  f.ADOConnection1.Close();
  t.folder.Remove("spr.mdb");
  t.Search(QString::fromUtf8("Ив"));
  f.export_->click();  // after a failed search
  EXPECT_TRUE(t.dialogs->proposed.empty());
  EXPECT_EQ(t.dialogs->errors.size(), 1u);  // the failed search's only
}

TEST(ExportCommand, ATypeOutsideTheFiveExportsNothing) {
  TExportTest t;
  t.Export("report", 6);
  t.Export("report", 0);
  EXPECT_FALSE(std::filesystem::exists(t.folder.Path("report")));
  EXPECT_TRUE(t.dialogs->errors.empty());
}

TEST(ExportCommand, AnExistingFileIsReplacedAndAnEmptyResultIsWrittenToo) {
  // The file has a second hard link and a mode of its own: the export replaces its contents
  // and keeps both, as the library's export does.
  TExportTest t;
  t.folder.WriteFile("old.txt", std::string(10000, 'x'));
  ASSERT_EQ(::link(t.folder.Path("old.txt").c_str(), t.folder.Path("old-link.txt").c_str()), 0);
  ::chmod(t.folder.Path("old.txt").c_str(), 0604);
  t.form->fio_style->setCurrentIndex(2);
  t.Search(QString::fromUtf8("Нет такого"));
  ASSERT_EQ(t.form->ADOQuery1.RecordCount(), 0);
  t.Export("old.txt", 1);
  const std::string titles = Utf8ToAnsi("Телефон\tВладелец\tУлица\tДом\tКвартира");
  EXPECT_EQ(ReadFileBytes(t.folder.Path("old.txt")), titles);
  EXPECT_EQ(ReadFileBytes(t.folder.Path("old-link.txt")), titles);
  EXPECT_EQ(std::filesystem::status(t.folder.Path("old.txt")).permissions(), std::filesystem::perms(0604));
}

TEST(ExportCommand, TheBusyCursorShowsFromTheClosedDialogToTheEndOfTheRun) {
  TExportTest t;
  {
    TBusyCursorWatch watch(t.form->DataSource1);
    t.Export("report", 4);
    EXPECT_TRUE(watch.BusyThroughout());
  }
  ASSERT_EQ(t.dialogs->cursorOverriddenAtSaveDialog.size(), 1u);
  EXPECT_FALSE(t.dialogs->cursorOverriddenAtSaveDialog[0]) << "the dialog shows the ordinary cursor";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(t.folder.Path("report.rtf")));
  // A cancelled dialog leaves no busy cursor either.
  t.dialogs->saveAnswers.push_back({false, {}, 1});
  t.form->export_->click();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(t.dialogs->errors.empty());
}

TEST(ExportCommand, AnUnwritablePathShowsTheErrorAndTheResultStaysOpen) {
  TExportTest t;
  t.Export("no-such-folder/report", 1);
  ASSERT_EQ(t.dialogs->errors.size(), 1u);
  EXPECT_FALSE(t.dialogs->cursorOverriddenAtError[0]) << "the busy cursor is gone before the box";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_NE(t.dialogs->errors[0].find("no-such-folder/report.txt"), std::string::npos) << t.dialogs->errors[0];
  EXPECT_TRUE(t.form->ADOQuery1.Active());
  EXPECT_EQ(t.Status(), QString::fromUtf8("Найдено 7 записей."));
  // The window goes on working.
  t.Export("report", 1);
  EXPECT_TRUE(std::filesystem::exists(t.folder.Path("report.txt")));
  EXPECT_EQ(t.dialogs->errors.size(), 1u);
}
