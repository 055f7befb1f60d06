// Deleting and clearing a grid selection, and the cut: the questions by selection kind and
// count, what each kind deletes or clears, Cancel, lookup and unchangeable columns, the
// selection and the position afterwards, and what a data set's error leaves.

#include "gridexport/edit/delete_selection.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clipboard.h"
#include "tests/support/grid_fixture.h"
#include "gridexport/edit/clipboard_transfer.h"
#include "tests/support/import_test_support.h"
#include "platform/core/ansi_string.h"

namespace {

// Five records a..e with three text fields x, y, z (values "a1", "a2", "a3", ...) and a
// column for each; the third record is current.
struct FiveRecords : TestGrid {
  // Each record r holds "r1", "r2" and "r3" in x, y and z, so Dump shows a row as x|y|z and joins
  // rows with ';'. In the expectations "~" marks a cell left empty by a clear.
  FiveRecords() : TestGrid({{"x", ftString, 10}, {"y", ftString, 10}, {"z", ftString, 10}}) {
    for (char r = 'a'; r <= 'e'; ++r) {
      const std::string s(1, r);
      AddRow({Variant::FromString(s + "1"), Variant::FromString(s + "2"), Variant::FromString(s + "3")});
    }
    AddColumn("x");
    AddColumn("y");
    AddColumn("z");
    ds.SetRecNo(3);
  }
};

// Reads x of the current record, so "b1" means record b is current and "d1" means record d.
std::string Current(TDataSet& ds) { return ds.Field(0).AsString(); }

}  // namespace

TEST(DeleteGridSelection, EachKindWithItsQuestion) {
  struct Case {
    const char* name;
    void (*select)(FiveRecords&);
    bool whole;
    bool confirm;                // dgConfirmDelete
    const char* question;        // nullptr: none asked
    const char* after;           // the records afterwards
    TDBGridXSelectionType kind;  // the selection afterwards
  };
  // Worked cases: selecting records 1 and 4 removes a and d, leaving b, c and e. SelectRect(1, 2,
  // ...) over records 2 to 4 empties y and z of b, c and d. The column list {z, x} empties those
  // two fields in every row, whatever their order. Selecting everything or passing whole deletes
  // every record.
  const Case cases[] = {
      {"nothing selected", [](FiveRecords&) {}, false, true, nullptr, "a1|a2|a3;b1|b2|b3;c1|c2|c3;d1|d2|d3;e1|e2|e3",
       gstNon},
      {"one record", [](FiveRecords& g) { g.grid.Selection().SelectRecords({g.At(2)}); }, false, true,
       "Delete record?", "a1|a2|a3;c1|c2|c3;d1|d2|d3;e1|e2|e3", gstNon},
      {"two records", [](FiveRecords& g) { g.grid.Selection().SelectRecords({g.At(1), g.At(4)}); }, false, true,
       "Delete all selected records?", "b1|b2|b3;c1|c2|c3;e1|e2|e3", gstNon},
      {"two records without dgConfirmDelete",
       [](FiveRecords& g) { g.grid.Selection().SelectRecords({g.At(1), g.At(4)}); }, false, false, nullptr,
       "b1|b2|b3;c1|c2|c3;e1|e2|e3", gstNon},
      {"a rectangle", [](FiveRecords& g) { g.grid.Selection().SelectRect(1, 2, g.At(2), g.At(4)); }, false, true,
       "Clear selected cells?", "a1|a2|a3;b1|~|~;c1|~|~;d1|~|~;e1|e2|e3", gstRectangle},
      {"a rectangle of one row", [](FiveRecords& g) { g.grid.Selection().SelectRect(0, 0, g.At(5), g.At(5)); },
       false, true, "Clear selected cells?", "a1|a2|a3;b1|b2|b3;c1|c2|c3;d1|d2|d3;~|e2|e3", gstRectangle},
      {"columns: no question", [](FiveRecords& g) { g.grid.Selection().SelectColumns({&g.grid.Columns()[2], &g.grid.Columns()[0]}); },
       false, true, nullptr, "~|a2|~;~|b2|~;~|c2|~;~|d2|~;~|e2|~", gstColumns},
      {"everything selected: no question", [](FiveRecords& g) { g.grid.Selection().SelectAll(); }, false, true,
       nullptr, "", gstAll},
      {"the whole data set, whatever is selected: no question",
       [](FiveRecords& g) { g.grid.Selection().SelectRecords({g.At(1)}); }, true, true, nullptr, "",
       gstNon /* the grid drops the records that are gone */},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FiveRecords g;
    // Only this case drops the option, and its expectation shows that the same two records go
    // without a question.
    if (!c.confirm) g.grid.Options.Exclude(dgConfirmDelete);
    c.select(g);
    // The scripted dialogs answer the first question with OK and record each text, dialog type and
    // button set, so an unasked question leaves asked empty.
    ScriptedDialogs dialogs({mrOk});
    DeleteGridSelection(g.grid, c.whole);
    if (c.question) {
      ASSERT_EQ(dialogs.asked.size(), 1u);
      EXPECT_EQ(dialogs.asked[0], c.question);
      EXPECT_EQ(dialogs.types[0], TMsgDlgType::mtConfirmation);
      EXPECT_EQ(dialogs.lastButtons, (TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}));
    } else {
      EXPECT_TRUE(dialogs.asked.empty());
    }
    EXPECT_EQ(Dump(g.ds), c.after);
    EXPECT_EQ(g.grid.Selection().SelectionType(), c.kind);
    // Controls must be enabled again and any row edited by a clear posted, whichever kind ran.
    EXPECT_FALSE(g.ds.ControlsDisabled());
    EXPECT_EQ(g.ds.State(), dsBrowse) << "the last cleared row is posted";
  }
}

TEST(DeleteGridSelection, CancelChangesNothing) {
  const std::vector<void (*)(FiveRecords&)> selections = {
      [](FiveRecords& g) { g.grid.Selection().SelectRecords({g.At(2)}); },
      [](FiveRecords& g) { g.grid.Selection().SelectRecords({g.At(2), g.At(5)}); },
      [](FiveRecords& g) { g.grid.Selection().SelectRect(0, 2, g.At(1), g.At(5)); },
  };
  for (auto select : selections) {
    FiveRecords g;
    select(g);
    // Taken before the call, so the check below proves Cancel leaves the selection as it was.
    const TDBGridXSelectionType kind = g.grid.Selection().SelectionType();
    // A position saved before: a delete that saved its own would restore that one instead.
    g.ds.SetRecNo(2);
    g.grid.SaveGridPosition();
    g.ds.SetRecNo(4);
    // Counts the data set's events from here on; zero after Cancel means no record moved and
    // controls were neither disabled nor enabled.
    EventCount events(g.ds);
    ScriptedDialogs dialogs({mrCancel});
    DeleteGridSelection(g.grid, false);
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(events.events, 0) << "neither moved nor the controls touched";
    EXPECT_EQ(Dump(g.ds), "a1|a2|a3;b1|b2|b3;c1|c2|c3;d1|d2|d3;e1|e2|e3");
    EXPECT_EQ(g.grid.Selection().SelectionType(), kind);
    g.grid.RestoreGridPosition();
    // Record 2's x: the restore found the position saved before the call, untouched by the
    // cancelled delete.
    EXPECT_EQ(Current(g.ds), "b1");
  }
}

TEST(DeleteGridSelection, ClearingRestoresThePositionAndSkipsHiddenAndUnchangeableColumns) {
  FiveRecords g;
  // The added fourth column has no field; the rectangle below reaches it, and it must be passed
  // over without error.
  TColumnX& noField = g.grid.Columns().Add();  // column 3: no field
  noField.SetWidth(10);
  g.grid.Columns()[1].SetVisible(false);  // inside the range, hidden: untouched
  g.grid.Columns()[2].ReadOnly = true;     // may not change: skipped
  g.grid.SetTopRow(1);
  g.ds.SetRecNo(4);
  // Columns 0 to 3 over records a and b: y is hidden, z is read-only and column 3 has no field, so
  // only x is emptied, as the dump shows.
  g.grid.Selection().SelectRect(0, 3, g.At(1), g.At(2));
  ScriptedDialogs dialogs({mrOk});
  DeleteGridSelection(g.grid, false);
  EXPECT_EQ(Dump(g.ds), "~|a2|a3;~|b2|b3;c1|c2|c3;d1|d2|d3;e1|e2|e3");
  EXPECT_EQ(Current(g.ds), "d1");
  EXPECT_EQ(g.grid.TopRow(), 1);

  // A column selection also comes back to the same record at the same place.
  g.grid.Selection().SelectColumns({&g.grid.Columns()[1], &g.grid.Columns()[2]});
  DeleteGridSelection(g.grid, false);
  EXPECT_EQ(Dump(g.ds), "~|~|a3;~|~|b3;c1|~|c3;d1|~|d3;e1|~|e3");
  EXPECT_EQ(Current(g.ds), "d1");
  EXPECT_EQ(g.grid.TopRow(), 1);
  // One question in all: the rectangle asked, and the column selection asks none.
  EXPECT_EQ(dialogs.asked.size(), 1u);
}

TEST(DeleteGridSelection, ALookupColumnClearsItsKeyField) {
  TMemDataSet cities;
  cities.AddFieldDef("id", ftInteger);
  cities.AddFieldDef("name", ftString, 20);
  cities.Open();
  cities.Append();
  cities.Field(0).SetAsInteger(7);
  cities.Field(1).SetAsString(Utf8ToAnsi("Тверь"));
  cities.Post();
  TestGrid g({{"cityId", ftInteger}, {"s", ftString, 10}});
  // The data set is closed to add the lookup field and reopened, so city shows the name found for
  // cityId in cities.
  g.ds.Close();
  g.ds.AddLookupField("city", ftString, "cityId", &cities, "id", "name");
  g.ds.Open();
  g.AddColumn("city");
  g.AddColumn("s");
  g.AddRow({Variant::FromInteger(7), Variant::FromString("a")});
  g.AddRow({Variant::FromInteger(7), Variant::FromString("b")});
  ASSERT_EQ(AnsiToUtf8(g.ds.FieldByName("city").AsString()), "Тверь");

  g.grid.Selection().SelectColumns({&g.grid.Columns()[0]});
  DeleteGridSelection(g.grid, false);
  // Dump shows cityId and s: clearing the city column set its key field cityId to null in both
  // rows, and the lookup then gives null too.
  EXPECT_EQ(Dump(g.ds), "~|a;~|b");
  EXPECT_TRUE(g.ds.FieldByName("city").IsNull());
}

TEST(DeleteGridSelection, ADataSetErrorEndsTheOperationWithTheControlsEnabled) {
  {
    SCOPED_TRACE("a read-only data set refuses the first delete");
    FiveRecords g;
    g.grid.Selection().SelectRecords({g.At(1), g.At(2)});
    // A read-only data set throws on the first delete, so both records, the selection and enabled
    // controls must all remain.
    g.ds.ReadOnly = true;
    ScriptedDialogs dialogs({mrOk});
    EXPECT_THROW(DeleteGridSelection(g.grid, false), EDatabaseError);
    EXPECT_FALSE(g.ds.ControlsDisabled());
    EXPECT_EQ(g.grid.Selection().SelectionType(), gstRecordBookmarks) << "the selection is not cleared";
    EXPECT_EQ(Dump(g.ds), "a1|a2|a3;b1|b2|b3;c1|c2|c3;d1|d2|d3;e1|e2|e3");
  }
  {
    SCOPED_TRACE("a required field cleared: the move to the next row cannot post it");
    FiveRecords g;
    // With y required and e current, the rectangle of x and y over b and c empties b first. Moving
    // on to c must post b, and that post throws.
    g.ds.FieldByName("y").Required = true;
    g.ds.SetRecNo(5);
    g.grid.Selection().SelectRect(0, 1, g.At(2), g.At(3));
    ScriptedDialogs dialogs({mrOk});
    EXPECT_THROW(DeleteGridSelection(g.grid, false), EDatabaseError);
    EXPECT_FALSE(g.ds.ControlsDisabled());
    EXPECT_EQ(g.ds.State(), dsEdit) << "the row being cleared stays in edit state";
    // x of b is already empty in the edit buffer, so Current gives "". Cancel below restores b,
    // which shows nothing was posted.
    EXPECT_EQ(Current(g.ds), "") << "on that row, not back at the saved position";
    g.ds.Cancel();
    EXPECT_EQ(Dump(g.ds), "a1|a2|a3;b1|b2|b3;c1|c2|c3;d1|d2|d3;e1|e2|e3");
  }
}

TEST(CutGridSelection, CopiesFirstThenDeletesAfterTheQuestion) {
  FakeClipboard fake;
  // The same rectangle runs once answered OK and once Cancel; the copy happens in both.
  for (int answer : {mrOk, mrCancel}) {
    SCOPED_TRACE(answer == mrOk ? "OK" : "Cancel");
    fake.content.clear();
    FiveRecords g;
    // Column y over b and c; the clipboard gets the title and both values as UTF-16, lines split
    // by CR LF, ending in a two-byte zero.
    g.grid.Selection().SelectRect(1, 1, g.At(2), g.At(3));
    // The question comes after the copy: the clipboard already holds the rectangle.
    struct AskProbe : ScriptedDialogs {
      AskProbe(std::deque<int> answers, FakeClipboard& f) : ScriptedDialogs(std::move(answers)), fake(f) {}
      int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
        setsWhenAsked = fake.sets;
        return ScriptedDialogs::MessageDlg(text, type, buttons);
      }
      FakeClipboard& fake;
      int setsWhenAsked = -1;
    } dialogs({answer}, fake);
    const int setsBefore = fake.sets;
    CutGridSelection(g.grid, false);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"Clear selected cells?"});
    EXPECT_EQ(Hex(fake.content.at(CF_UNICODETEXT)), Hex(Utf16ToBytes(u"y\r\nb2\r\nc2") + std::string(2, '\0')));
    // Exactly one clipboard write happened before the question, and none between it and the
    // answer.
    EXPECT_EQ(dialogs.setsWhenAsked, setsBefore + 1);
    EXPECT_EQ(Dump(g.ds), answer == mrOk ? "a1|a2|a3;b1|~|b3;c1|~|c3;d1|d2|d3;e1|e2|e3"
                                         : "a1|a2|a3;b1|b2|b3;c1|c2|c3;d1|d2|d3;e1|e2|e3");
  }

  // A copy that fails deletes nothing and asks nothing.
  FiveRecords g;
  g.grid.Selection().SelectRecords({g.At(1)});
  // An unavailable clipboard makes the copy throw, before any question, so all five records stay.
  fake.available = false;
  ScriptedDialogs dialogs({mrOk});
  EXPECT_THROW(CutGridSelection(g.grid, false), EClipboardException);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(g.ds.RecordCount(), 5);
}
