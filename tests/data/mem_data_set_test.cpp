/*
 * Tests TMemDataSet in two modes: as a read-only view over chosen rows of a TRowSource, and as an
 * editable store built from its own field definitions. Table supplies five fixed rows. Column
 * walks the data set from First to Eof, joining one field's text with a bar after each value. Each
 * test compares those strings after attaching, sorting or editing.
 */
#include "platform/data/mem_data_set.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

namespace {
// A read-only table: text column "name" (row 2 null) and integer column "n".
class Table : public TRowSource {
 public:
  Table() {
    defs_[0].Name = "name";
    defs_[0].DataType = ftWideString;
    defs_[1].Name = "n";
    defs_[1].DataType = ftInteger;
  }
  int RowCount() const override { return 5; }
  int ColumnCount() const override { return 2; }
  const TFieldDef& Column(int c) const override { return defs_[c]; }
  // Only the name of row 2 is null; every integer is present.
  bool IsNull(int r, int c) const override { return c == 0 && r == 2; }
  Variant Value(int r, int c) const override {
    if (IsNull(r, c)) return Variant::Null();
    return c == 0 ? Variant::FromString(names_[r]) : Variant::FromInteger(nums_[r]);
  }
  // Non-text columns and the null name give an empty text.
  std::string_view Text(int r, int c) const override { return c == 0 && !IsNull(r, c) ? std::string_view(names_[r]) : ""; }

 private:
  TFieldDef defs_[2];
  std::string names_[5] = {Utf8ToAnsi("мира"), "Lenin", "", Utf8ToAnsi("Ёлочная"), Utf8ToAnsi("Ленина")};
  int nums_[5] = {3, -1, 10, 2, 3};
};

std::string Column(TDataSet& ds, const char* field) {
  std::string out;
  for (ds.First(); !ds.Eof(); ds.Next()) out += AnsiToUtf8(ds.FieldByName(field).AsString()) + "|";
  return out;
}
}  // namespace

TEST(MemDataSet, AReadOnlyViewShowsTheChosenRowsInOrder) {
  TMemDataSet ds;
  // Rows 4, 0 and 2 in that order; the null row 2 shows as the empty value before the last bar.
  ds.AttachRows(std::make_shared<Table>(), {4, 0, 2});
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(Column(ds, "name"), "Ленина|мира||");
  EXPECT_FALSE(ds.CanModify());
  ds.First();
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_THROW(ds.Append(), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("name").DataType(), ftWideString);
}

TEST(MemDataSet, SortIsAscendingByRussianOrderNullsFirstAndKeepsTheCurrentRecord) {
  TMemDataSet ds;
  ds.AttachRows(std::make_shared<Table>(), {0, 1, 2, 3, 4});
  ds.Open();
  ds.Last();
  TBookmark current = ds.GetBookmark();
  // The field name is upper case here, so the lookup by name ignores case.
  ds.SortByField("NAME");
  EXPECT_EQ(ds.GetBookmark(), current);
  EXPECT_EQ(Column(ds, "name"), "|Lenin|Ёлочная|Ленина|мира|");
  ds.SortByField("name");  // again: the same order
  EXPECT_EQ(Column(ds, "name"), "|Lenin|Ёлочная|Ленина|мира|");
  ds.SortByField("n");
  EXPECT_EQ(Column(ds, "n"), "-1|2|3|3|10|");
  // The two records with n = 3 are rows 0 and 4. The previous sort by name had put row 4 first, so
  // a stable sort keeps that order rather than the order of the row numbers.
  EXPECT_EQ(Column(ds, "name"), "Lenin|Ёлочная|Ленина|мира||");  // equal keys keep their order
  EXPECT_THROW(ds.SortByField("nope"), EDatabaseError);
  // A failed sort leaves the order as it was.
  EXPECT_EQ(Column(ds, "n"), "-1|2|3|3|10|");
}

TEST(MemDataSet, EditableRecordsSortAndKeepBookmarks) {
  TMemDataSet ds;
  ds.AddFieldDef("s", ftString, 10);
  ds.Open();
  for (const char* s : {"b", "C", "a"}) {
    ds.Append();
    ds.FieldByName("s").SetAsString(s);
    ds.Post();
  }
  ds.First();
  TBookmark b = ds.GetBookmark();
  ds.SortByField("s");
  // Byte order would put "C" before "a"; the expected string shows that the comparison ignores
  // case.
  EXPECT_EQ(Column(ds, "s"), "a|b|C|");
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName("s").AsString(), "b");
  // Record "b" moved from position 1 to position 2, and the bookmark follows the record.
  EXPECT_EQ(ds.RecNo(), 2);
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.IsEmpty());
}
