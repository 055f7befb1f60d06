// The search over small.mdb: the statement and parameter values built from the search
// fields, the rows found and their count, the failed search, sorting by a title click, and
// the reset.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/grid/view/dbgridx_view.h"
#include "tests/app/app_test_support.h"

namespace {

// Test literals are UTF-8 Cyrillic, so they go through fromUtf8 to reach the fields unchanged.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Bound values come back as AnsiString. Converting them to UTF-8 lets them compare with the case
// table's literals, kept in the order Values() gives them.
std::vector<std::string> Parameters(const TADOQuery& q) {
  std::vector<std::string> values;
  for (const AnsiString& v : q.Parameters.Values()) values.push_back(AnsiToUtf8(v));
  return values;
}

// Takes a copy and sorts it. The table lists ids ascending, so rows are compared as a set whatever
// order the query returns them in.
std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// One search. The five texts go to Search in the order owner, street, house, flat, telephone. mode
// is the fio_style index (0 from the left, 1 anywhere, 2 in full), and discrete is the tick for an
// exact telephone number. sql and parameters are the expected statement and values, and ids the
// expected rows, ascending.
struct TSearchCase {
  const char* name;
  const char* fio;
  int mode;
  const char* street;
  const char* dom;
  const char* kvart;
  const char* phone;
  bool discrete;
  const char* sql;
  std::vector<std::string> parameters;
  std::vector<int> ids;
};

}  // namespace

// All cases run one after another on a single window. Mode and tick are set afresh each time, so a
// case never inherits the previous one's settings.
TEST(WindowSearch, EachFieldGivesItsConditionAndValueAndFindsItsRows) {
  // A telephone containing "12" matches every row of small.mdb except id 20.
  const std::vector<int> allBut20 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21};
  // The quote, apostrophe, semicolon and wildcard cases show that typed text only ever lands in a
  // parameter value. The statement keeps its placeholders, and "Ром%1" anywhere becomes "%Ром%1%"
  // with its own % kept.
  const TSearchCase cases[] = {
      {"name from the left", "Ив", 0, "", "", "", "", false, "select * from kray where vlad like ?", {"Ив%"},
       {1, 2, 4, 5, 9, 19, 20}},
      {"name anywhere", "Ив", 1, "", "", "", "", false, "select * from kray where vlad like ?", {"%Ив%"},
       {1, 2, 3, 4, 5, 6, 9, 13, 14, 19, 20}},
      {"name in full", "Ив", 2, "", "", "", "", false, "select * from kray where vlad = ?", {"Ив"}, {20}},
      {"telephone anywhere", "", 0, "", "", "", "12", false, "select * from kray where numer like ?", {"%12%"},
       allBut20},
      {"telephone in full", "", 0, "", "", "", "12", true, "select * from kray where numer = ?", {"12"}, {2}},
      {"house from the left: 1, 10, 12, 1а but not 21", "", 0, "", "1", "", "", false,
       "select * from kray where numhome like ?", {"1%"}, {1, 2, 3, 4, 8, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20}},
      {"flat from the left", "", 0, "", "", "1", "", false, "select * from kray where numdoor like ?", {"1%"},
       {2, 3, 10, 13, 14, 17, 18, 20}},
      {"a lone blank in street is a condition", "", 0, " ", "", "", "", false,
       "select * from kray where street like ?", {"% %"}, {3, 8, 10, 12, 13, 19}},
      {"all five, in the order owner, street, house, flat, telephone", "Ив", 0, "Ленина", "1", "5", "3125", true,
       "select * from kray where vlad like ? and street like ? and numhome like ? and numdoor like ? and numer = ?",
       {"Ив%", "%Ленина%", "1%", "5%", "3125"}, {1}},
      {"a double quote", "ООО \"Ромашка", 1, "", "", "", "", false, "select * from kray where vlad like ?",
       {"%ООО \"Ромашка%"}, {11}},
      {"an apostrophe", "О'Брайен", 0, "", "", "", "", false, "select * from kray where vlad like ?", {"О'Брайен%"},
       {10}},
      {"a semicolon and a statement", "Ив'; drop table kray; --", 1, "", "", "", "", false,
       "select * from kray where vlad like ?", {"%Ив'; drop table kray; --%"}, {}},
      {"wildcards typed keep their meaning", "Ром%1", 1, "", "", "", "", false,
       "select * from kray where vlad like ?", {"%Ром%1%"}, {11}},
      {"texts are not trimmed", "Сидоров Сидор ", 2, "", "", "", "", false, "select * from kray where vlad = ?",
       {"Сидоров Сидор "}, {12}},
  };
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  for (const TSearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    f.fio_style->setCurrentIndex(c.mode);
    f.discrete->setChecked(c.discrete);
    t.Search(U(c.fio), U(c.street), U(c.dom), U(c.kvart), U(c.phone));
    // gtest evaluates the streamed message only when the assertion fails, so front() is read only
    // from a non-empty list.
    ASSERT_TRUE(t.dialogs->errors.empty()) << t.dialogs->errors.front();
    ASSERT_TRUE(f.ADOQuery1.Active());
    EXPECT_EQ(f.ADOQuery1.SQL, c.sql);
    EXPECT_EQ(Parameters(f.ADOQuery1), c.parameters);
    EXPECT_EQ(Sorted(t.Ids()), c.ids);
    // The word form is fixed: 11 rows give "Найдено 11 записей.", and 0 gives "Найдено 0
    // записей.".
    EXPECT_EQ(t.Status(), U("Найдено ") + QString::number(c.ids.size()) + U(" записей."));
    EXPECT_EQ(f.ADOQuery1.RecNo(), c.ids.empty() ? -1 : 1);  // the first row is current
  }
}

// An exact "12" matches only id 2, and "00000" matches nothing. An empty result still leaves the
// query open with zero records, unlike a failed search.
TEST(WindowSearch, OneAndNoRowsFoundUseTheSameWords) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  f.discrete->setChecked(true);
  t.Search({}, {}, {}, {}, QStringLiteral("12"));
  EXPECT_EQ(t.Status(), U("Найдено 1 записей."));
  t.Search({}, {}, {}, {}, QStringLiteral("00000"));
  EXPECT_EQ(t.Status(), U("Найдено 0 записей."));
  EXPECT_TRUE(f.ADOQuery1.Active());
  EXPECT_EQ(f.ADOQuery1.RecordCount(), 0);
}

// With every field empty the search does nothing: no query is opened and the status stays blank.
TEST(WindowSearch, WithNoConditionNothingChanges) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  // Nothing open yet.
  t.Search({});
  EXPECT_FALSE(f.ADOQuery1.Active());
  EXPECT_TRUE(t.Status().isEmpty());

  // A sorted result open: the statement, the rows, their order and the status stay.
  t.Search(U("Ив"));
  // Sorting and moving to the last row first lets the empty search prove that statement, rows,
  // order and current record are all left untouched.
  f.ADOQuery1.SetSort("street");
  f.ADOQuery1.Last();
  const std::vector<int> ids = t.Ids();
  const int recNo = f.ADOQuery1.RecNo();
  t.Search({});
  EXPECT_TRUE(f.ADOQuery1.Active());
  EXPECT_EQ(f.ADOQuery1.SQL, "select * from kray where vlad like ?");
  EXPECT_EQ(t.Ids(), ids);
  EXPECT_EQ(f.ADOQuery1.Sort(), "street");
  EXPECT_EQ(f.ADOQuery1.RecNo(), recNo);
  EXPECT_EQ(t.Status(), U("Найдено 7 записей."));

  // The owner's name alone while no mode is chosen is no condition either.
  f.fio_style->setCurrentIndex(-1);
  t.Search(U("Петров"));
  EXPECT_EQ(t.Ids(), ids);
  EXPECT_EQ(t.Status(), U("Найдено 7 записей."));
  EXPECT_TRUE(t.dialogs->errors.empty());
}

TEST(WindowSearch, AFailedSearchEmptiesTheGridButKeepsThePreviousCount) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Search(U("Ив"));
  ASSERT_EQ(t.Status(), U("Найдено 7 записей."));
  // The database goes away while the connection is closed.
  f.ADOConnection1.Close();
  t.folder.Remove("spr.mdb");
  t.Search({}, U("Мира"));
  ASSERT_EQ(t.dialogs->errors.size(), 1u);
  EXPECT_NE(t.dialogs->errors[0].find("spr.mdb"), std::string::npos);
  EXPECT_FALSE(t.dialogs->cursorOverriddenAtError[0]) << "the busy cursor is gone before the box";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(f.ADOQuery1.Active());
  // The query is closed and the grid shows no rows. The status keeps the last good count (7), the
  // typed street stays, and the five design columns are kept.
  EXPECT_EQ(f.DBS.DataSet()->DisplayRowCount(), 0);
  EXPECT_EQ(t.Status(), U("Найдено 7 записей."));
  EXPECT_EQ(f.street->text(), U("Мира"));
  EXPECT_EQ(f.DBS.Columns().Count(), 5);

  // The window goes on working once the file is back.
  t.folder.CopyDatabase();
  t.Search({}, U("Мира"));
  EXPECT_EQ(t.dialogs->errors.size(), 1u);
  EXPECT_EQ(t.Status(), U("Найдено 5 записей."));
}

TEST(WindowSearch, TheBusyCursorShowsWhileTheQueryRunsAndWhileATitleClickSorts) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Show();
  {
    TBusyCursorWatch watch(f.DataSource1);
    t.Search(U("Ив"));
    EXPECT_TRUE(watch.BusyThroughout());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    TBusyCursorWatch watch(f.DataSource1);
    // Title 2 is "Улица" in the design order numer, vlad, street, numhome, numdoor, so the click
    // sorts by street.
    Click(*f.DBSView, f.DBSView->TitleRect(2).center());
    EXPECT_EQ(f.ADOQuery1.Sort(), "street");
    EXPECT_TRUE(watch.BusyThroughout());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(t.dialogs->errors.empty());
}

TEST(WindowSearch, TitleClicksSortAscendingEveryTimeAndANewSearchDropsTheOrder) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Show();
  // A title click with no result does nothing.
  Click(*f.DBSView, f.DBSView->TitleRect(2).center());
  EXPECT_FALSE(f.ADOQuery1.Active());
  EXPECT_TRUE(t.dialogs->errors.empty());

  f.fio_style->setCurrentIndex(1);
  t.Search(U("Ив"));
  // The unsorted order of the "anywhere" search, used later to show that a new search drops the
  // sort.
  const std::vector<int> layerOrder = t.Ids();
  // The eleven rows of "Ив" anywhere, with their streets ascending.
  const std::vector<std::string> byStreet = {"Ленина", "Ленина", "Ленина", "Ленина", "Маршала Жукова",
                                             "Маршала Жукова", "Маршала Жукова", "Мира", "Мира", "Мира", "Садовая"};
  // A second click on the same title gives the same ascending order again; it does not switch to
  // descending.
  for (int click = 0; click < 2; ++click) {
    SCOPED_TRACE(click);
    Click(*f.DBSView, f.DBSView->TitleRect(2).center());  // "Улица"
    EXPECT_EQ(f.ADOQuery1.Sort(), "street");
    EXPECT_EQ(t.Column("street"), byStreet);
  }
  // The new title becomes the only sort key rather than a second one.
  Click(*f.DBSView, f.DBSView->TitleRect(0).center());  // "Телефон" replaces the order
  EXPECT_EQ(f.ADOQuery1.Sort(), "numer");
  std::vector<std::string> numbers = t.Column("numer");
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));

  t.Search(U("Ив"));
  EXPECT_EQ(f.ADOQuery1.Sort(), "");
  EXPECT_EQ(t.Ids(), layerOrder);
  EXPECT_TRUE(t.dialogs->errors.empty());
}

TEST(WindowSearch, ASortByAFieldTheResultLacksShowsTheErrorAndKeepsTheOrder) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Search(U("Ив"));
  // Called directly, so the sort is "vlad" (column 1) before the failing click.
  f.DBSTitleClick(f.DBS.Columns()[1]);
  TColumnX& bad = f.DBS.Columns().Add();
  bad.SetFieldName("nosuch");
  f.DBS.OnTitleClick(bad);  // as the grid raises it: guarded
  ASSERT_EQ(t.dialogs->errors.size(), 1u);
  EXPECT_FALSE(t.dialogs->cursorOverriddenAtError[0]) << "the busy cursor is gone before the box";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The failed sort leaves the result open and the earlier "vlad" order in place.
  EXPECT_TRUE(f.ADOQuery1.Active());
  EXPECT_EQ(f.ADOQuery1.Sort(), "vlad");
}

TEST(WindowSearch, ResetClosesTheResultEmptiesTheFieldsAndKeepsTheModeAndTheTick) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  f.fio_style->setCurrentIndex(2);
  f.discrete->setChecked(true);
  // Full match in mode 2 plus all four other fields; the expected result is exactly one row.
  t.Search(U("ив"), U("Мира"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
  ASSERT_EQ(t.Status(), U("Найдено 1 записей."));
  // BitBtn2 is the "Сброс" button.
  f.BitBtn2->click();
  EXPECT_FALSE(f.ADOQuery1.Active());
  EXPECT_TRUE(t.Status().isEmpty());
  for (QLineEdit* e : {f.fio, f.street, f.dom, f.kvart, f.phone}) EXPECT_TRUE(e->text().isEmpty());
  // Reset empties the texts but keeps mode 2 and the ticked box.
  EXPECT_EQ(f.fio_style->currentIndex(), 2);
  EXPECT_TRUE(f.discrete->isChecked());
  EXPECT_EQ(f.DBS.Columns().Count(), 5);
  EXPECT_TRUE(t.dialogs->errors.empty());
}
