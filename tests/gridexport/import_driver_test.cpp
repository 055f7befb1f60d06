// The import driver: which records and columns receive the rows for each selection kind,
// overwriting, inserting and appending, the grid position afterwards, the calling order,
// the store-error question and failures. Rows are fed as tab-separated text.

#include "gridexport/import/import_driver.h"

#include <gtest/gtest.h>

#include "tests/support/grid_fixture.h"
#include "gridexport/edit/vcldbif.h"
#include "gridexport/import/import_text.h"
#include "tests/support/import_test_support.h"
#include "platform/core/exceptions.h"

namespace {

using namespace std::string_literals;

// The text reader, counting the calls the driver makes.
class CountingImport : public TDBGridXImportAsText {
 public:
  // The test never holds the reader object the driver uses, so the driver's calls are counted in
  // static members and read back after ImportBytes.
  static const TDBGridXImportClass& Class() { return ImportClassOf<CountingImport>("CountingImport"); }
  static inline int readPrefixes = 0;
  static inline int endInputs = 0;
  static inline int columnsInPrefix = -1;
  // -1 in columnsInPrefix means ReadPrefix was not called or had no column list.
  static void Reset() { readPrefixes = endInputs = 0, columnsInPrefix = -1; }

  void ReadPrefix() override {
    ++readPrefixes;
    // Records how many columns the driver chose before any row is read; the tests compare it with
    // the selection kind.
    columnsInPrefix = ImportColumns ? ImportColumns->Count() : -1;
    TDBGridXImportAsText::ReadPrefix();
  }
  void EndInput() override {
    ++endInputs;
    // The driver must have released its column list before it calls EndInput.
    EXPECT_EQ(ImportColumns, nullptr);  // the column list is gone by then
  }
};

// Records (1,a) to (5,e) under the columns id and name.
struct FiveRecords {
  FiveRecords() {
    g.AddColumn("id");
    g.AddColumn("name");
    int id = 1;
    for (const char* name : {"a", "b", "c", "d", "e"}) g.AddRow({Variant::FromInteger(id++), Variant::FromString(name)});
    // Reset comes last, after the rows are added, so counts left from an earlier case never carry
    // into this one.
    CountingImport::Reset();
  }
  void Paste(const std::string& text, bool whole = false) {
    // The zero byte ends the text as it would end a clipboard block.
    ImportBytes(CountingImport::Class(), g.grid, text + '\0', whole);
  }
  // Dump separates records with ';' and fields with '|'; '~' marks a null value, as in the
  // appended records of the cases.
  std::string Data() { return Dump(g.ds); }
  TestGrid g{{"id", ftInteger}, {"name", ftString}};
};

// Without the append operation, rows beyond the last record are dropped.
const TDBGridXAllowedOperations kNoAppend{alopInsertX, alopUpdateX, alopDeleteX};

// ---- nothing selected: overwrite from the current record and column, then append ---------

TEST(ImportDriver, NothingSelectedOverwritesFromTheCurrentCellAndAppendsTheRest) {
  struct Case {
    const char* name;
    int from;  // current record
    bool append;
    std::string rows;
    std::string after;
    int recNo;  // current record afterwards
  };
  // Worked case "more rows, appending": from record 4 the rows x and y overwrite records 4 and 5,
  // z becomes a new record with a null id, and the current record is that new one, 6. Without
  // appending, the position goes back to where it started. With appending, it moves to the record
  // after the last one written (fewer rows from 2 ends on 4, empty input on 3), but stays on 5
  // when already on the last.
  const Case cases[] = {
      {"fewer rows, appending", 2, true, "x\r\ny\r\n", "1|a;2|x;3|y;4|d;5|e", 4},
      {"fewer rows, not appending", 2, false, "x\r\ny\r\n", "1|a;2|x;3|y;4|d;5|e", 2},
      {"more rows, appending", 4, true, "x\r\ny\r\nz\r\n", "1|a;2|b;3|c;4|x;5|y;~|z", 6},
      {"more rows, not appending", 4, false, "x\r\ny\r\nz\r\n", "1|a;2|b;3|c;4|x;5|y", 4},
      {"empty input, appending", 2, true, "", "1|a;2|b;3|c;4|d;5|e", 3},
      {"empty input, not appending", 2, false, "", "1|a;2|b;3|c;4|d;5|e", 2},
      {"empty input on the last record", 5, true, "", "1|a;2|b;3|c;4|d;5|e", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FiveRecords t;
    if (!c.append) t.g.grid.AllowedOperations = kNoAppend;
    // Making name the current column means only one column takes values, as columnsInPrefix
    // checks.
    t.g.grid.SetSelectedIndex(1);
    t.g.ds.SetRecNo(c.from);
    t.Paste(c.rows);
    EXPECT_EQ(t.g.ds.RecNo(), c.recNo);
    EXPECT_EQ(t.g.ds.State(), dsBrowse);
    EXPECT_FALSE(t.g.ds.ControlsDisabled());
    EXPECT_EQ(t.Data(), c.after);
    EXPECT_EQ(CountingImport::readPrefixes, 1);
    EXPECT_EQ(CountingImport::columnsInPrefix, 1);
    EXPECT_EQ(CountingImport::endInputs, 1);
  }
}

TEST(ImportDriver, EmptyDataSetWithoutAppendingTakesOnlyTheFirstRow) {
  TestGrid g({{"id", ftInteger}, {"name", ftString}});
  g.AddColumn("id");
  g.AddColumn("name");
  g.grid.AllowedOperations = {alopInsertX, alopUpdateX};
  // With insert but no append allowed, only the first row gets a record in the empty data set; the
  // second is dropped.
  ImportBytes(TDBGridXImportAsText::Class(), g.grid, "1\tx\r\n2\ty\r\n\0"s);
  EXPECT_EQ(Dump(g.ds), "1|x");
}

TEST(ImportDriver, WholeDataSetOverwritesFromTheFirstRecordAcrossTheVisibleColumns) {
  FiveRecords t;
  t.g.grid.Columns()[0].SetVisible(false);
  // Hiding column 0 and adding a second id column makes the visible order name, id; the current
  // column 2 is that added id column.
  t.g.AddColumn("id");  // the visible columns are name, id
  t.g.grid.SetSelectedIndex(2);
  t.g.ds.SetRecNo(3);
  // The rectangle is ignored for a whole-data-set import: it is cleared, the current column
  // becomes index 1 (the first visible column, name), and writing starts at record 1 whatever the
  // current record was.
  t.g.grid.Selection().SelectRect(1, 2, t.g.At(3), t.g.At(4));
  t.Paste("x\t10\r\ny\t20\r\n", true);
  EXPECT_EQ(t.g.grid.Selection().SelectionType(), gstNon);
  EXPECT_EQ(t.g.grid.SelectedIndex(), 1);
  EXPECT_EQ(CountingImport::columnsInPrefix, 2);
  EXPECT_EQ(t.Data(), "10|x;20|y;3|c;4|d;5|e");
}

// ---- the selection kinds that overwrite a set of records ------------------------------

TEST(ImportDriver, SelectedRecordsTakeOneRowEachInDataSetOrder) {
  // Records 4 and 2 are selected out of order but filled in data set order: rows 10 and 20 go to
  // records 2 and 4, and the third row has no record left and is dropped.
  for (const auto& [rows, after] : {std::pair{"10\tx\r\n20\ty\r\n30\tz\r\n"s, "1|a;10|x;3|c;20|y;5|e"s},
                                    std::pair{"10\tx\r\n"s, "1|a;10|x;3|c;4|d;5|e"s}}) {
    FiveRecords t;
    t.g.grid.Selection().SelectRecord(t.g.At(4));
    t.g.grid.Selection().SelectRecord(t.g.At(2));
    t.g.ds.SetRecNo(5);
    t.Paste(rows);
    EXPECT_EQ(t.g.ds.RecNo(), 5);
    EXPECT_EQ(t.Data(), after);
    EXPECT_EQ(CountingImport::endInputs, 1);
  }
}

TEST(ImportDriver, RectangleTakesItsVisibleColumnsAndRecordsOnly) {
  struct Case {
    std::string rows;
    std::string after;
  };
  for (const Case& c : {Case{"x\r\ny\r\n", "1|a;2|x;3|y;4|d;5|e"},
                        Case{"p\r\nq\r\nr\r\ns\r\nt\r\n", "1|a;2|p;3|q;4|r;5|e"}}) {
    FiveRecords t;
    t.g.grid.Columns()[0].SetVisible(false);
    // The rectangle covers columns 0 and 1 over records 2 to 4; with column 0 hidden only name
    // takes values, so of five rows only p, q and r are stored.
    t.g.grid.Selection().SelectRect(0, 1, t.g.At(2), t.g.At(4));
    t.g.ds.SetRecNo(1);
    t.Paste(c.rows);
    EXPECT_EQ(CountingImport::columnsInPrefix, 1);
    EXPECT_EQ(t.g.ds.RecNo(), 1);
    EXPECT_EQ(t.Data(), c.after);
  }
}

TEST(ImportDriver, ColumnsAndAllOverwriteFromTheFirstRecordAndAppendNothing) {
  {
    FiveRecords t;
    // The column selection writes from record 1 although the current record is 3, and the position
    // is restored afterwards.
    t.g.grid.Selection().SelectColumns({&t.g.grid.Columns()[1]});
    t.g.ds.SetRecNo(3);
    t.Paste("p\r\nq\r\n");
    EXPECT_EQ(t.g.ds.RecNo(), 3);
    EXPECT_EQ(t.Data(), "1|p;2|q;3|c;4|d;5|e");
  }
  {
    // A selected column is taken even when hidden.
    FiveRecords t;
    t.g.grid.Columns()[1].SetVisible(false);
    // Values go in selection order, so the first field goes to the hidden name column and the
    // second to id; the sixth row finds no record and nothing is appended.
    t.g.grid.Selection().SelectColumns({&t.g.grid.Columns()[1], &t.g.grid.Columns()[0]});
    t.Paste("p\t10\r\nq\t20\r\nr\t30\r\ns\t40\r\nt\t50\r\nu\t60\r\n");
    EXPECT_EQ(t.Data(), "10|p;20|q;30|r;40|s;50|t");
  }
  {
    FiveRecords t;
    t.g.grid.Selection().SelectAll();
    t.Paste("10\tp\r\n20\tq\r\n");
    EXPECT_EQ(t.Data(), "10|p;20|q;3|c;4|d;5|e");
    EXPECT_EQ(CountingImport::columnsInPrefix, 2);
  }
}

// ---- a data set that is inserting or appending: every row is a new record ----------------

TEST(ImportDriver, InsertModeMakesEveryRowANewRecordInInputOrder) {
  {
    FiveRecords t;
    // In insert mode the selected record only decides which columns take values; the rows go in as
    // new records before record 3, in input order.
    t.g.grid.Selection().SelectRecord(t.g.At(5));  // the kind only chooses the columns
    t.g.ds.SetRecNo(3);
    t.g.ds.Insert();
    t.Paste("10\tx\r\n20\ty\r\n30\tz\r\n");
    EXPECT_EQ(t.Data(), "1|a;2|b;10|x;20|y;30|z;3|c;4|d;5|e");
    EXPECT_EQ(CountingImport::endInputs, 1);
  }
  {
    FiveRecords t;
    t.g.grid.SetSelectedIndex(1);
    t.g.ds.SetRecNo(2);
    t.g.ds.Append();
    // The empty middle line still makes a new record, with every value null.
    t.Paste("x\r\n\r\ny\r\n");
    EXPECT_EQ(t.Data(), "1|a;2|b;3|c;4|d;5|e;~|x;~|~;~|y");
    EXPECT_EQ(t.g.ds.RecNo(), 8);  // the position is not restored
  }
  {
    // Inserting into an empty data set keeps the input order too.
    TestGrid g({{"id", ftInteger}, {"name", ftString}});
    g.AddColumn("id");
    g.AddColumn("name");
    g.ds.Insert();
    ImportBytes(TDBGridXImportAsText::Class(), g.grid, "1\tx\r\n2\ty\r\n3\tz\r\n\0"s);
    EXPECT_EQ(Dump(g.ds), "1|x;2|y;3|z");
  }
}

// ---- failures --------------------------------------------------------------------------

TEST(ImportDriver, StoreErrorQuestionAnswers) {
  struct Case {
    const char* name;
    std::deque<int> answers;
    std::string rows;
    std::string after;
    size_t questions;
    bool aborted;
  };
  // The scripted answers are used in order. With Yes, the bad values p and q leave records 1 and 3
  // unchanged while 7 and 8 are stored. All is asked once and later errors pass silently. No on
  // the second error raises EAbort before 8 is stored, and EndInput is not called.
  const Case cases[] = {
      {"Yes goes on", {mrYes, mrYes}, "p\r\n7\r\nq\r\n8\r\n", "1;7;3;8;5", 2, false},
      {"All asks no more", {mrAll}, "p\r\n7\r\nq\r\n8\r\n", "1;7;3;8;5", 1, false},
      {"No stops", {mrYes, mrNo}, "p\r\n7\r\nq\r\n8\r\n", "1;7;3;4;5", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid g({{"id", ftInteger}});
    g.AddColumn("id");
    for (int i = 1; i <= 5; ++i) g.AddRow({Variant::FromInteger(i)});
    g.grid.Selection().SelectAll();
    CountingImport::Reset();
    // Only the first question's text and type are checked; lastButtons is the set offered in the
    // last question asked.
    ScriptedDialogs dialogs(c.answers);
    bool aborted = false;
    try {
      ImportBytes(CountingImport::Class(), g.grid, c.rows + '\0');
    } catch (const EAbort&) {
      aborted = true;
    }
    EXPECT_EQ(aborted, c.aborted);
    EXPECT_EQ(CountingImport::endInputs, c.aborted ? 0 : 1);
    EXPECT_EQ(Dump(g.ds), c.after);
    ASSERT_EQ(dialogs.asked.size(), c.questions);
    EXPECT_EQ(dialogs.asked[0], "Error during insert value:\n'p' is not a valid integer value\n\nIgnore error?");
    EXPECT_EQ(dialogs.types[0], TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.lastButtons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbAll}));
    EXPECT_FALSE(g.ds.ControlsDisabled());
  }
}

TEST(ImportDriver, FormatErrorEndsTheImportWithoutEndInputAndRestoresThePosition) {
  FiveRecords t;
  t.g.grid.SetSelectedIndex(1);
  t.g.ds.SetRecNo(2);
  // The lone CR after y is a format error: x is stored in record 2, y (the field the CR ends) is
  // not, and record 2 is current again.
  EXPECT_THROW(t.Paste("x\r\ny\rz\r\n"), Exception);
  EXPECT_EQ(CountingImport::endInputs, 0);
  EXPECT_EQ(t.g.ds.RecNo(), 2);
  EXPECT_FALSE(t.g.ds.ControlsDisabled());
  EXPECT_EQ(t.Data(), "1|a;2|x;3|c;4|d;5|e");
}

TEST(ImportDriver, AFailedRestoreIsReportedWhenEnablingTheControlsFailsToo) {
  // The rectangle's last row stays in edit state until the position is restored; posting it
  // there fails (a required field was set to null), and then an observer of the data set fails
  // when the controls are enabled again. The error reported is the first one, the post's.
  TestGrid g({{"id", ftInteger}, {"name", ftString, 10}, {"city", ftString, 10}});
  g.AddColumn("id");
  g.AddColumn("name");
  g.AddColumn("city");
  for (int i = 1; i <= 3; ++i) g.AddRow({Variant::FromInteger(i), Variant::FromString("n"), Variant::FromString("c")});
  g.ds.FieldByName("name").Required = true;
  // Columns 1 and 2 (name and city) over records 1 and 2 take the two records of input.
  g.grid.Selection().SelectRect(1, 2, g.At(1), g.At(2));
  struct FailingObserver : TDataSetObserver {
    void DataEvent(TDataSet*, TDataEvent event) override {
      // Fails only on the data-set-change event, which the driver's re-enabling of the controls
      // sends.
      if (event == TDataEvent::deDataSetChange) throw Exception("observer failed");
    }
  } observer;
  g.ds.AddObserver(&observer);
  std::string error;
  try {
    // Two records of two values: "x", "y", then null (for the required field) and "z".
    ImportBytes(TDBGridXImportAsVCLDBIF::Class(), g.grid,
                "VCLDBIF\1\2\0\0\0\1\0\1\0"
                "\5\1\0\0\0x\5\1\0\0\0y"
                "\2\5\1\0\0\0z\0"s);
  } catch (const Exception& e) {
    error = e.Message();
  }
  // The observer lives on the stack, so it is removed before it goes out of scope.
  g.ds.RemoveObserver(&observer);
  EXPECT_EQ(error, "Field 'name' must have a value");
  EXPECT_FALSE(g.ds.ControlsDisabled());
}

TEST(ImportDriver, PostingErrorLeavesTheNewRecordBeingInserted) {
  // The fields are rebuilt after closing so id can be made required, which the fixture's field
  // list cannot express.
  TestGrid g{std::initializer_list<TestFieldDef>{}};
  g.ds.Close();
  g.ds.AddFieldDef("id", ftInteger, 0, /*required=*/true);
  g.ds.AddFieldDef("name", ftString);
  g.ds.Open();
  g.AddColumn("id");
  g.AddColumn("name");
  g.AddRow({Variant::FromInteger(1), Variant::FromString("a")});
  // Append puts the data set in insert state, so every row becomes a new record.
  g.ds.Append();
  CountingImport::Reset();
  try {
    // The second row has an empty id, so its post fails. The data set stays in insert with name c,
    // the third row is never read, and Cancel leaves only the records posted before.
    ImportBytes(CountingImport::Class(), g.grid, "2\tb\r\n\tc\r\n3\td\r\n\0"s);
    ADD_FAILURE() << "no posting error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'id' must have a value");
  }
  EXPECT_EQ(g.ds.State(), dsInsert);
  EXPECT_EQ(g.ds.FieldByName("name").AsString(), "c");
  EXPECT_EQ(CountingImport::endInputs, 0);
  EXPECT_FALSE(g.ds.ControlsDisabled());
  g.ds.Cancel();
  EXPECT_EQ(Dump(g.ds), "1|a;2|b");
}

// A format whose rows consume nothing and never end the input.
class StallingImport : public TDBGridXImport {
 public:
  static const TDBGridXImportClass& Class() { return ImportClassOf<StallingImport>("StallingImport"); }
  // LoadRow reads nothing, so the stream never reaches its end; the driver has to stop on its own.
  void LoadRow(const TColumnsXList&) override { ++rows; }
  static inline int rows = 0;
};

TEST(ImportDriver, RowsThatConsumeNothingEndTheInsertion) {
  for (bool inserting : {true, false}) {
    SCOPED_TRACE(inserting ? "inserting" : "overwriting, then appending");
    FiveRecords t;
    if (inserting) t.g.ds.Append();
    StallingImport::rows = 0;
    ImportBytes(StallingImport::Class(), t.g.grid, "1\tx\r\n");
    EXPECT_EQ(t.Data(), "1|a;2|b;3|c;4|d;5|e");
    // Bounds the number of LoadRow calls to show the loop ends; nothing is stored in either mode.
    EXPECT_LE(StallingImport::rows, 6);
  }
}

}  // namespace
