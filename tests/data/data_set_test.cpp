/*
 * Tests the data set cursor on the in-memory data set: how moves post or cancel pending edits,
 * where Insert and Append place records, deletes, bookmarks, required fields, the counted
 * DisableControls/EnableControls pair, observers reached through a data source, Locate, lookup
 * fields, and what a closed set refuses. Fill builds the shared two-field table. Names reads every
 * name in order and then restores the cursor, so tests can check the order without losing their
 * place.
 */
#include "platform/data/data_set.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/data/data_source.h"
#include "platform/data/mem_data_set.h"

namespace {

// Two fields, records "a".."e" with ids 1..5.
void Fill(TMemDataSet& ds, std::initializer_list<const char*> names) {
  ds.AddFieldDef("id", ftInteger);
  ds.AddFieldDef("name", ftString, 20);
  ds.Open();
  // Ids count up from 1 in the order the names are given.
  int id = 1;
  for (const char* n : names) {
    ds.Append();
    ds.FieldByName("id").SetAsInteger(id++);
    // Names arrive in UTF-8 and are stored after Utf8ToAnsi, so Locate keys below are converted
    // the same way.
    ds.FieldByName("name").SetAsString(Utf8ToAnsi(n));
    ds.Post();
  }
  // Leaves the cursor on the first record.
  ds.First();
}

std::string Names(TMemDataSet& ds) {
  std::string out;
  // An empty set, or a record inserted but not yet posted, has no bookmark; then the restore is
  // skipped and the cursor stays at the end.
  TBookmark keep = ds.GetBookmark();
  // First is a move, so calling Names during an edit posts or cancels that edit just as any move
  // would.
  for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("name").AsString();
  if (keep != kNoBookmark) ds.GotoBookmark(keep);
  return out;
}

struct Recorder : TDataSetObserver {
  std::vector<TDataEvent> events;
  void DataEvent(TDataSet*, TDataEvent e) override { events.push_back(e); }
};

}  // namespace

TEST(DataSet, MovesEndPendingEditsByPostingChangesAndCancellingTheRest) {
  TMemDataSet ds;
  Fill(ds, {"a", "b", "c"});
  ds.Edit();
  ds.FieldByName("name").SetAsString("A");
  // A changed record is posted by the move, so the state returns to browse.
  ds.Next();  // changed: posted
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.Edit();  // on "b", unchanged
  ds.Next();  // cancelled
  EXPECT_EQ(Names(ds), "Abc");

  ds.Insert();  // unchanged insert: cancelled by the next move, no empty record
  ds.First();
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.Last();
  TBookmark last = ds.GetBookmark();
  ds.Insert();
  EXPECT_EQ(ds.GetBookmark(), kNoBookmark);  // the new record has none until posted
  ds.FieldByName("name").SetAsString("x");
  ds.GotoBookmark(last);  // a move to a bookmark posts too
  // The insert went before the last record "c", so "x" lands between "b" and "c".
  EXPECT_EQ(Names(ds), "Abxc");
}

TEST(DataSet, InsertGoesBeforeTheCurrentRecordAndAppendAfterTheLast) {
  TMemDataSet ds;
  Fill(ds, {"a", "b", "c"});
  ds.Next();  // on "b"
  ds.Insert();
  ds.FieldByName("name").SetAsString("i");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "i");  // the new record is current
  ds.Append();
  EXPECT_TRUE(ds.Eof());  // an append stands at the end
  ds.FieldByName("name").SetAsString("z");
  ds.Post();
  // "i" went in before "b", where the cursor stood; "z" went after "c".
  EXPECT_EQ(Names(ds), "aibcz");
}

TEST(DataSet, EditOnAnEmptyDataSetStartsAnInsert) {
  TMemDataSet ds;
  Fill(ds, {});
  EXPECT_TRUE(ds.IsEmpty());
  // With no record to edit, Edit starts an insert.
  ds.Edit();
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("name").SetAsString("n");
  // The move posts the new record, as with edits on existing records.
  ds.Next();
  EXPECT_EQ(Names(ds), "n");
}

TEST(DataSet, DeleteLeavesTheDataSetOnARemainingRecord) {
  TMemDataSet ds;
  Fill(ds, {"a", "b", "c"});
  ds.Next();
  // Deleting "b" leaves the cursor on the record that followed it, "c".
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "c");
  EXPECT_FALSE(ds.Eof());
  ds.Delete();  // the last one: the new last record, at the end
  EXPECT_EQ(ds.FieldByName("name").AsString(), "a");
  EXPECT_TRUE(ds.Eof());
  ds.Delete();
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.IsEmpty());
  // Deleting from an empty set raises.
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST(DataSet, BookmarksSurviveDeletesOfOtherRecordsAndOrderByPosition) {
  TMemDataSet ds;
  Fill(ds, {"a", "b", "c", "d"});
  TBookmark a = ds.GetBookmark();
  ds.Next();
  TBookmark b = ds.GetBookmark();
  ds.Next();
  TBookmark c = ds.GetBookmark();
  // Comparisons follow record order: negative when the first bookmark comes earlier, positive when
  // later, zero for the same one.
  EXPECT_LT(ds.CompareBookmarks(a, c), 0);
  EXPECT_GT(ds.CompareBookmarks(c, b), 0);
  EXPECT_EQ(ds.CompareBookmarks(b, b), 0);
  ds.GotoBookmark(b);
  ds.Delete();
  // The bookmarks of "c" and "a" still work after "b" is removed.
  ds.GotoBookmark(c);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "c");
  ds.GotoBookmark(a);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "a");
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_TRUE(ds.BookmarkValid(c));
  EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "a");  // a failed jump does not move
}

TEST(DataSet, RequiredFieldsMustHaveAValueToPost) {
  TMemDataSet ds;
  ds.AddFieldDef("id", ftInteger, 0, true);
  ds.AddFieldDef("name", ftString, 10);
  ds.Open();
  ds.Append();
  ds.FieldByName("name").SetAsString("x");
  try {
    ds.Post();
    FAIL() << "posted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'id' must have a value");
  }
  // A failed Post leaves the record unposted and the state unchanged.
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_THROW(ds.First(), EDatabaseError);  // the move's post fails the same way
}

TEST(DataSet, DisabledControlsAreCountedAndEndWithOneRefresh) {
  TMemDataSet ds;
  Fill(ds, {"a", "b"});
  TDataSource source(&ds);
  Recorder r;
  source.AddObserver(&r);
  ds.DisableControls();
  // Two disables need two enables; the count, not a flag, decides.
  ds.DisableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.Next();
  ds.Edit();
  ds.FieldByName("name").SetAsString("B");
  ds.Post();
  ds.EnableControls();
  // One enable of two leaves controls off, so nothing has been reported yet.
  EXPECT_TRUE(r.events.empty());
  ds.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  ASSERT_EQ(r.events.size(), 1u);
  // All the work done while disabled is reported as a single deDataSetChange.
  EXPECT_EQ(r.events[0], TDataEvent::deDataSetChange);
  ds.EnableControls();  // unbalanced: ignored
  r.events.clear();
  ds.First();
  // With controls on again, a plain move gives one scroll event.
  EXPECT_EQ(r.events, std::vector<TDataEvent>{TDataEvent::deDataSetScroll});
}

TEST(DataSet, DataSourceLetsGoOfADestroyedDataSet) {
  Recorder r;
  TDataSource source;
  source.AddObserver(&r);
  {
    TMemDataSet ds;
    source.SetDataSet(&ds);
  }
  // Destroying the data set detaches it from the source, and observers last hear deLayoutChange.
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_EQ(r.events.back(), TDataEvent::deLayoutChange);
}

TEST(DataSet, LocateIgnoresCyrillicCaseAndTakesPartialKeys) {
  TMemDataSet ds;
  Fill(ds, {"Иванов", "Ёлкин", "ИВАШКИН"});
  // The lowercase key matches the start of record 2's name only with both options given.
  EXPECT_TRUE(ds.Locate("name", Variant::FromString(Utf8ToAnsi("ёлк")), {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 2);
  EXPECT_TRUE(ds.Locate("name", Variant::FromString(Utf8ToAnsi("ивашкин")), {loCaseInsensitive}));
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 3);
  // Without loCaseInsensitive the lowercase key misses the uppercase name.
  EXPECT_FALSE(ds.Locate("name", Variant::FromString(Utf8ToAnsi("ивашкин")), {}));
  // Without loPartialKey a prefix is no match.
  EXPECT_FALSE(ds.Locate("name", Variant::FromString(Utf8ToAnsi("Ив")), {loCaseInsensitive}));
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 3);  // not found: stays
  EXPECT_TRUE(ds.Locate("id", Variant::FromInteger(1), {}));
}

TEST(DataSet, LookupFieldsShowTheResultOfTheirKey) {
  TMemDataSet streets;
  Fill(streets, {"Lenina", "Mira"});
  TMemDataSet people;
  people.AddFieldDef("street_id", ftInteger);
  // The lookup takes street_id, finds the record in streets whose id equals it, and shows that
  // record's name.
  TField& street = people.AddLookupField("street", ftString, "street_id", &streets, "id", "name");
  people.Open();
  people.Append();
  people.FieldByName("street_id").SetAsInteger(2);
  EXPECT_EQ(street.AsString(), "Mira");  // follows the key being edited
  people.Post();
  EXPECT_EQ(street.DisplayText(), "Mira");
  EXPECT_EQ(street.FieldKind, fkLookup);
  EXPECT_TRUE(street.CanModify());  // through its key field
  // CanModify is true, yet assigning the lookup field itself raises.
  EXPECT_THROW(street.SetAsString("Lenina"), EDatabaseError);
  people.Close();
  people.Open();  // the lookup field stays
  // Reopening keeps the same TField object, so references taken earlier stay valid.
  EXPECT_EQ(&people.FieldByName("street"), &street);
}

TEST(DataSet, ClosedDataSetsRefuseCursorWork) {
  TMemDataSet ds;
  ds.AddFieldDef("id", ftInteger);
  EXPECT_THROW(ds.First(), EDatabaseError);
  EXPECT_THROW(ds.RecordCount(), EDatabaseError);
  // A closed set refuses moves and counts, yet IsEmpty and GetBookmark still answer.
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.GetBookmark(), kNoBookmark);
  try {
    ds.FieldByName("nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'nope' not found");
  }
}
