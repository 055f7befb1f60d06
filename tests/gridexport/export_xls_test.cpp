// The Excel sheet writer: the worked example and the single records byte for byte, the
// record each kind of cell gets, the footers, and the sheet's limits.

#include "gridexport/export/export_xls.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/grid_fixture.h"
#include "tests/support/temp_folder.h"
#include "platform/core/exceptions.h"

namespace {

// Exports the grid as a sheet into a string; with wholeDataSet false only the selection is
// written.
std::string Xls(TCustomDBGridX& grid, bool wholeDataSet = false) {
  return ExportToString(TDBGridXExportAsXLS::Class(), grid, wholeDataSet);
}

// Builds a byte string from an int list, each value cast to char, so the byte tables below can be
// written as numbers.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The fixed 12 bytes that every non-empty export starts with; the 6-byte code page record follows
// it, and the 4-byte end record closes the export.
const std::string kBof = Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00});
const std::string kCodePage = Bytes({0x42, 0x00, 0x02, 0x00, 0xE3, 0x04});
const std::string kEof = Bytes({0x0A, 0x00, 0x00, 0x00});

// The cell records of an export: what lies between BOF + CODEPAGE and EOF.
std::string Cells(const std::string& xls) {
  // Together the first two records take 18 bytes and the end record takes 4, so an export with no
  // cell records is 22 bytes long.
  EXPECT_EQ(xls.substr(0, 18), kBof + kCodePage);
  EXPECT_EQ(xls.substr(xls.size() - 4), kEof);
  // A 22-byte export yields an empty string; a longer one yields everything between the head and
  // the end record.
  return xls.size() >= 22 ? xls.substr(18, xls.size() - 22) : std::string();
}

// A grid with one column over one field of the type, without titles, exporting everything.
struct OneColumn : TestGrid {
  // Without titles the first record lands on sheet row 0; a size is passed only for field types
  // that need a length.
  explicit OneColumn(TFieldType type, int size = 0) : TestGrid({{"v", type, size}}) {
    AddColumn("v");
    grid.Options.Exclude(dgTitles);
    grid.Selection().SelectAll();
  }
};

// A read-only table of n rows with one integer column "n": the row number, or with
// `descending` the rows counted down (sorting by "n" then reverses the order), for the limits.
class CountingRows : public TRowSource {
 public:
  // The single column is the integer field "n", and IsNull reports no cell as null.
  CountingRows(int rows, bool descending) : rows_(rows), descending_(descending) { def_ = {"n", ftInteger}; }
  int RowCount() const override { return rows_; }
  int ColumnCount() const override { return 1; }
  const TFieldDef& Column(int) const override { return def_; }
  bool IsNull(int, int) const override { return false; }
  // With descending the values run down from rows - 1 to 0, e.g. 2, 1, 0 for 3 rows, so sorting by
  // "n" reverses the record order.
  Variant Value(int row, int) const override { return Variant::FromInteger(descending_ ? rows_ - 1 - row : row); }
  std::string_view Text(int, int) const override { return {}; }

 private:
  int rows_;
  bool descending_;
  TFieldDef def_;
};

struct ManyRows {
  explicit ManyRows(int rows, bool descending = false) {
    auto source = std::make_shared<CountingRows>(rows, descending);
    // One id per source row, in source order.
    std::vector<std::int32_t> ids(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) ids[static_cast<size_t>(i)] = i;
    ds.AttachRows(source, std::move(ids));
    ds.Open();
    grid.SetDataSource(&src);
    grid.Columns().Add().SetFieldName("n");
  }
  // Moves the data set's current record to recNo before taking its bookmark, so a caller that
  // cares about the cursor must set it again afterwards, as SheetLimits does.
  TBookmark At(int recNo) {
    ds.SetRecNo(recNo);
    return ds.GetBookmark();
  }
  // Members are built in declaration order, so the data set exists before the source that points
  // at it, and both exist before the grid.
  TMemDataSet ds;
  TDataSource src{&ds};
  TDBGridX grid;
};

}  // namespace

TEST(XlsExport, WorkedExampleByteForByte) {
  TestGrid g({{"a", ftInteger}, {"b", ftString, 10}});
  g.AddRow({Variant::FromInteger(5), Variant::FromString("x")});
  g.AddRow({Variant::Null(), Variant::FromString("y")});
  g.AddColumn("a").Title().SetCaption("A");
  g.AddColumn("b").Title().SetCaption("B");
  g.grid.Selection().SelectAll();
  // The captions go in row 0; row 1 holds the integer 5 and the label "x"; row 2 holds a blank
  // cell for the null and the label "y".
  const std::string expected =
      kBof + kCodePage +
      Bytes({0x04, 0x02, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x41}) +
      Bytes({0x04, 0x02, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x42}) +
      Bytes({0x7E, 0x02, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00}) +
      Bytes({0x04, 0x02, 0x09, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x78}) +
      Bytes({0x01, 0x02, 0x06, 0x00, 0x02, 0x00, 0x00, 0x00, 0x17, 0x00}) +
      Bytes({0x04, 0x02, 0x09, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x79}) + kEof;
  const std::string xls = Xls(g.grid);
  // 18 head bytes, six cell records of 13, 13, 14, 13, 10 and 13 bytes, and the 4-byte end record
  // make 98.
  EXPECT_EQ(xls.size(), 98u);
  EXPECT_EQ(Hex(xls), Hex(expected));
}

TEST(XlsExport, NumberRecordOfOnePointFive) {
  OneColumn g(ftFloat);
  // Titles are switched back on, so the three records take sheet rows 1 to 3.
  g.grid.Options.Include(dgTitles);
  for (double v : {0.0, 0.0, 1.5}) g.AddRow({Variant::FromDouble(v)});
  // The last cell record is 18 bytes long and ends 4 bytes before the end of the export.
  const std::string xls = Xls(g.grid);
  // The third record is sheet row 3, below the title.
  EXPECT_EQ(Hex(xls.substr(xls.size() - 4 - 18, 18)),
            "03 02 0E 00 03 00 00 00 00 00 00 00 00 00 00 00 F8 3F");
}

TEST(XlsExport, RkRangeEnds) {
  struct Case {
    std::int32_t value;
    const char* record;
  };
  // The first four values get the 14-byte record, whose range ends at 536,870,911 and
  // -536,870,912; values one step past either end, and the largest int32, get the 18-byte record
  // instead.
  const Case cases[] = {
      {536870911, "7E 02 0A 00 00 00 00 00 00 00 FE FF FF 7F"},
      {-536870912, "7E 02 0A 00 00 00 00 00 00 00 02 00 00 80"},
      {-1, "7E 02 0A 00 00 00 00 00 00 00 FE FF FF FF"},
      {0, "7E 02 0A 00 00 00 00 00 00 00 02 00 00 00"},
      {536870912, "03 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 41"},
      {-536870913, "03 02 0E 00 00 00 00 00 00 00 00 00 80 00 00 00 C0 C1"},
      {2147483647, "03 02 0E 00 00 00 00 00 00 00 00 00 C0 FF FF FF DF 41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    OneColumn g(ftInteger);
    g.AddRow({Variant::FromInteger(c.value)});
    EXPECT_EQ(Hex(Cells(Xls(g.grid))), c.record);
  }
}

TEST(XlsExport, RecordByKindOfCell) {
  struct Case {
    const char* name;
    TFieldType type;
    Variant value;
    const char* record;  // the cell's record; LABEL text in ASCII for readability
  };
  const Case cases[] = {
      {"null", ftInteger, Variant::Null(), "01 02 06 00 00 00 00 00 17 00"},
      {"small integer", ftSmallint, Variant::FromInteger(-2), "7E 02 0A 00 00 00 00 00 00 00 FA FF FF FF"},
      {"word", ftWord, Variant::FromInteger(65535), "7E 02 0A 00 00 00 00 00 00 00 FE FF 03 00"},
      {"currency", ftCurrency, Variant::FromDouble(0.5), "03 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 E0 3F"},
      {"decimal", ftBCD, Variant::FromCurrency(Currency::FromScaled(-20000)),
       "03 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 C0"},
      {"large integer as its text", ftLargeint, Variant::FromInt64(12), "04 02 0A 00 00 00 00 00 00 00 02 00 31 32"},
      {"boolean as its text", ftBoolean, Variant::FromBoolean(true),
       "04 02 0C 00 00 00 00 00 00 00 04 00 54 72 75 65"},
      {"date as its text", ftDate, Variant::FromDateTime(2), "04 02 10 00 00 00 00 00 00 00 08 00 31 2F 31 2F 31 39 30 30"},
      {"an empty text is a label of no bytes", ftString, Variant::FromString(""),
       "04 02 08 00 00 00 00 00 00 00 00 00"},
      {"bytes as the cell's text", ftBytes, Variant::FromBytes("\x01\x02"),
       "04 02 0F 00 00 00 00 00 00 00 07 00 28 42 59 54 45 53 29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // String and byte fields need a size; the other types take the default 0.
    OneColumn g(c.type, c.type == ftString || c.type == ftBytes ? 10 : 0);
    g.AddRow({c.value});
    EXPECT_EQ(Hex(Cells(Xls(g.grid))), c.record);
  }
}

TEST(XlsExport, KeyPickListAndColumnsWithoutField) {
  TestGrid g({{"k", ftInteger}, {"t", ftString, 10}});
  g.AddRow({Variant::FromInteger(1), Variant::FromString("text")});
  g.AddRow({Variant::Null(), Variant::FromString("more")});
  TColumnX& key = g.AddColumn("k");
  // With a key list and a pick list, key 1 is exported as its picked text "one" instead of the
  // number.
  key.KeyList = {"1"};
  key.PickList = {"one"};
  // The second column names no field of the data set, so its cells are written blank.
  g.AddColumn("none");  // no such field: blank whatever the cell's text
  // Columns()[1] is that fieldless column; the text this handler sets is not written, as the blank
  // records in the expected output show.
  g.grid.Columns()[1].OnGetCellParams = [](TColumnX&, bool, TColCellParamsX& p) { p.Text = "ignored"; };
  g.grid.Options.Exclude(dgTitles);
  g.grid.Selection().SelectAll();
  // Records go row by row, left to right: the key label, a blank cell, and then for the null key
  // an empty label and a blank cell.
  EXPECT_EQ(Hex(Cells(Xls(g.grid))),
            "04 02 0B 00 00 00 00 00 00 00 03 00 6F 6E 65 "  // the picked text, not the number
            "01 02 06 00 00 00 01 00 17 00 "
            "04 02 08 00 01 00 00 00 00 00 00 00 "  // a null key: still a label
            "01 02 06 00 01 00 01 00 17 00");
}

TEST(XlsExport, FootersAndNoColumns) {
  TestGrid g({{"f", ftFloat}, {"s", ftString, 10}});
  g.AddRow({Variant::FromDouble(1.25), Variant::FromString("a")});
  g.AddRow({Variant::FromDouble(2), Variant::FromString("b")});
  TColumnX& f = g.AddColumn("f");
  // The sum of 1.25 and 2 gives the footer value 3.25.
  f.Footer().ValueType = fvtSum;
  TColumnX& s = g.AddColumn("s");
  s.Footer().ValueType = fvtStaticText;
  s.Footer().Value = "total";
  g.grid.FooterRowCount = 1;
  // Prepends "changed " to each footer text; the static "total" becomes the 13-character "changed
  // total".
  g.grid.OnGetFooterParams = [](TCustomDBGridX&, int, int, TColumnX&, TFont&, TColor&, TAlignment&, TGridDrawState,
                                AnsiString& text) { text = "changed " + text; };
  g.grid.Options.Exclude(dgTitles);
  g.grid.Selection().SelectAll();
  // The footer row's two records take the last 18 + 25 bytes of the cells: an 18-byte number
  // record, then a 12-byte label head with 13 characters.
  const std::string cells = Cells(Xls(g.grid));
  // Footer row 2: NUMBER 3.25 from the totals (the event's text does not reach it), then the
  // static text as the event left it.
  EXPECT_EQ(Hex(cells.substr(cells.size() - 18 - 25)),
            "03 02 0E 00 02 00 00 00 00 00 00 00 00 00 00 00 0A 40 "
            "04 02 15 00 02 00 01 00 00 00 0D 00 63 68 61 6E 67 65 64 20 74 6F 74 61 6C");

  // No exported columns: BOF, CODEPAGE and EOF, whatever the number of records.
  f.SetVisible(false);
  s.SetVisible(false);
  // Hiding both columns leaves nothing to export, so only the head and end records remain,
  // although two records exist.
  EXPECT_EQ(Xls(g.grid), kBof + kCodePage + kEof);

  // Nothing selected: not even BOF.
  g.grid.Selection().Clear();
  // With an empty selection and wholeDataSet false the export writes no bytes at all.
  EXPECT_EQ(Xls(g.grid), "");
}

TEST(XlsExport, LongLabelIsCut) {
  OneColumn g(ftMemo);
  // 70,000 characters are more than one label takes; the export keeps the first 65,527 after a
  // 12-byte head.
  g.AddRow({Variant::FromString(std::string(70000, 'x'))});
  const std::string cells = Cells(Xls(g.grid));
  ASSERT_EQ(cells.size(), 12u + 65527u);
  EXPECT_EQ(Hex(cells.substr(0, 12)), "04 02 FF FF 00 00 00 00 00 00 F7 FF");
  EXPECT_EQ(cells.substr(12), std::string(65527, 'x'));
}

TEST(XlsExport, SheetLimits) {
  struct Case {
    const char* name;
    int records;
    bool titles;
    int footers;
    int selection;  // 0 everything, 1 bookmarks of the first 65,537 records, 2 a rectangle over records 2..65,538
    bool wholeDataSet;
    const char* refused;  // what the error says the export has, or nullptr when the export fits
  };
  // Each refused case comes to one row more than the sheet holds, except the last: 65,536 records
  // plus the title, 65,535 records plus the title and one footer, 65,535 records plus two footers,
  // 65,537 selected bookmarks, or records 2 to 65,538 of a rectangle; the last case reports all
  // 70,000 records because wholeDataSet overrides the selection.
  const Case cases[] = {
      {"65,536 records exactly fit", 65536, false, 0, 0, false, nullptr},
      {"a title row more does not: sheet rows, and the records among them", 65536, true, 0, 0, false,
       "65,537 (65,536 records and the title row)"},
      {"nor a footer row more", 65535, true, 1, 0, false, "65,537 (65,535 records, the title row and 1 footer row)"},
      {"records and footer rows", 65535, false, 2, 0, false, "65,537 (65,535 records and 2 footer rows)"},
      {"a selection of 65,537 records", 70000, false, 0, 1, false, "65,537"},
      {"a rectangle of 65,537 records", 70000, false, 0, 2, false, "65,537"},
      {"the whole data set beyond a small selection", 70000, false, 0, 2, true, "70,000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManyRows g(c.records);
    if (!c.titles) g.grid.Options.Exclude(dgTitles);
    g.grid.FooterRowCount = c.footers;
    if (c.selection == 0) g.grid.Selection().SelectAll();
    if (c.selection == 1) {
      std::vector<TBookmark> picked;
      // Each At call moves the cursor, so the current record is set again below, before the
      // export.
      for (int i = 1; i <= 65537; ++i) picked.push_back(g.At(i));
      g.grid.Selection().SelectRecords(picked);
    }
    if (c.selection == 2) g.grid.Selection().SelectRect(0, 0, g.At(2), g.At(65538));
    // The current record, the top row and one level of disabled controls are set before the export
    // and checked after it, whether the export succeeded or was refused.
    g.ds.SetRecNo(1234);
    g.grid.SetTopRow(1200);
    g.ds.DisableControls();
    TMemoryStream s;
    if (c.refused) {
      try {
        ExportGridToStream(TDBGridXExportAsXLS::Class(), g.grid, s, c.wholeDataSet);
        ADD_FAILURE() << "not refused";
      } catch (const EXlsSheetLimitError& e) {
        EXPECT_NE(e.Message().find("at most 65,536 rows"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(std::string("this export has ") + c.refused + "."), std::string::npos)
            << e.Message();
      }
      // The limit is checked before anything is written.
      EXPECT_EQ(s.Size(), 0) << "refused before BOF";
    } else {
      ExportGridToStream(TDBGridXExportAsXLS::Class(), g.grid, s, c.wholeDataSet);
      // 65,536 records, each a 14-byte cell record, lie between the 18-byte head and the 4-byte
      // end record.
      EXPECT_EQ(s.Size(), 18 + 65536 * 14 + 4);
      // The last cell record sits just before the end record.
      EXPECT_EQ(Hex(s.Bytes().substr(s.Size() - 18, 14)), "7E 02 0A 00 FF FF 00 00 00 00 FE FF 03 00");
    }
    EXPECT_EQ(g.ds.RecNo(), 1234);
    EXPECT_EQ(g.grid.TopRow(), 1200);
    // After the test's own EnableControls the data set is no longer disabled, which shows the
    // export left the disable count as it found it.
    g.ds.EnableControls();
    EXPECT_FALSE(g.ds.ControlsDisabled());
  }
}

TEST(XlsExport, ARefusedFileExportLeavesTheFileAsItWas) {
  TempFolder folder("spr-export");
  OneColumn small(ftInteger);
  small.AddRow({Variant::FromInteger(7)});
  // wholeDataSet is true, so the file holds the single record without any selection.
  ExportGridToFile(TDBGridXExportAsXLS::Class(), small.grid, folder.Path("keep.xls"), true);
  const std::string good = folder.ReadFile("keep.xls");
  ASSERT_EQ(good, ExportToString(TDBGridXExportAsXLS::Class(), small.grid, true));

  // ManyRows keeps titles, so 65,537 records and the title row come to 65,538 sheet rows.
  ManyRows big(65537);
  // The first name already exists with good content; the second does not exist yet.
  for (const char* name : {"keep.xls", "new.xls"}) {
    SCOPED_TRACE(name);
    try {
      ExportGridToFile(TDBGridXExportAsXLS::Class(), big.grid, folder.Path(name), true);
      ADD_FAILURE() << "not refused";
    } catch (const EXlsSheetLimitError& e) {
      EXPECT_EQ(e.Message(),
                "An Excel sheet holds at most 65,536 rows; this export has 65,538 (65,537 records and the title "
                "row). Export fewer rows or choose another format.");
    }
  }
  // The refused export left the existing file byte for byte as it was and did not create new.xls.
  EXPECT_EQ(Hex(folder.ReadFile("keep.xls")), Hex(good));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.xls"});
}

TEST(XlsExport, RectangleWhoseBottomNoLongerFollowsItsTopCountsToTheEnd) {
  ManyRows g(70000, true);
  g.grid.Options.Exclude(dgTitles);
  // The rectangle runs from record 69,900 to record 69,951, 52 records before the sort.
  g.grid.Selection().SelectRect(0, 0, g.At(69900), g.At(69951));
  g.ds.SortByField("n");  // reversed: the top record now stands at 100, the bottom one at 49
  TMemoryStream s;
  try {
    ExportGridToStream(TDBGridXExportAsXLS::Class(), g.grid, s, false);
    ADD_FAILURE() << "not refused";
  } catch (const EXlsSheetLimitError& e) {
    // With the bottom now before the top, the count runs from the top record to the end of the
    // data set.
    EXPECT_NE(e.Message().find("this export has 69,900."), std::string::npos) << e.Message();
  }
  EXPECT_EQ(s.Size(), 0);
}

TEST(XlsExport, ColumnLimit) {
  TestGrid g({{"v", ftInteger}});
  g.AddRow({Variant::FromInteger(1)});
  // 256 columns over the same field fill the sheet's column limit exactly.
  for (int i = 0; i < 256; ++i) g.AddColumn("v");
  g.grid.Options.Exclude(dgTitles);
  g.grid.Selection().SelectAll();
  const std::string xls = Xls(g.grid);
  // 18 head bytes, 4 end bytes and one 14-byte record per column.
  ASSERT_EQ(xls.size(), 22u + 256u * 14u);
  EXPECT_EQ(Hex(xls.substr(xls.size() - 18, 14)), "7E 02 0A 00 00 00 FF 00 00 00 06 00 00 00");

  // A 257th column is one past the limit, so the export is refused before anything is written.
  g.AddColumn("v");
  TMemoryStream s;
  try {
    ExportGridToStream(TDBGridXExportAsXLS::Class(), g.grid, s, false);
    ADD_FAILURE() << "not refused";
  } catch (const EXlsSheetLimitError& e) {
    EXPECT_EQ(e.Message(),
              "An Excel sheet holds at most 256 columns; this export has 257. Export fewer columns or choose another "
              "format.");
  }
  EXPECT_EQ(s.Size(), 0);
}

TEST(XlsExport, NumbersGoThroughTheWriteAll) {
  // A stream that takes one byte less than it is given: heads and labels pass unexamined,
  // a number's payload raises the write error.
  class ShortStream : public TMemoryStream {
   public:
    std::int64_t Write(const void* buffer, std::int64_t count) override {
      // Each write of more than one byte loses its last byte; a write of one byte or none goes
      // through whole.
      return TMemoryStream::Write(buffer, count > 1 ? count - 1 : count);
    }
  };
  OneColumn g(ftString, 10);
  g.AddRow({Variant::FromString("ab")});
  ShortStream text;
  EXPECT_NO_THROW(ExportGridToStream(TDBGridXExportAsXLS::Class(), g.grid, text, false));

  OneColumn n(ftInteger);
  n.AddRow({Variant::FromInteger(3)});
  ShortStream number;
  try {
    ExportGridToStream(TDBGridXExportAsXLS::Class(), n.grid, number, false);
    ADD_FAILURE() << "no write error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
  // Even when the write error escapes, the export has enabled the data set's controls again.
  EXPECT_FALSE(n.ds.ControlsDisabled());
}

TEST(XlsExport, NoRecordIsWrittenPastTheSheet) {
  // Cells beyond those counted before BOF (as when a handler adds records during the run):
  // the record that would not fit the 16-bit row field raises instead of wrapping to row 0.
  TestGrid g({{"v", ftInteger}});
  // The exporter is used directly, without an export call, so only its cell writers run, over a
  // one-column list.
  TColumnX& c = g.AddColumn("v");
  TColumnsXList one({&c});
  TDBGridXExportAsXLS x;
  TMemoryStream s;
  x.Grid = &g.grid;
  x.Stream = &s;
  x.ExportColumns = &one;
  // 65,536 blank cells of 10 bytes each, one per row of the single column, fill sheet rows 0 to
  // 65,535.
  for (int i = 0; i < 65536; ++i) x.WriteBlankCell();
  EXPECT_EQ(Hex(s.Bytes().substr(s.Size() - 10)), "01 02 06 00 FF FF 00 00 17 00");
  // The next cell would need row 65,536, which the 16-bit row field cannot hold, so both the
  // number writer and the label writer raise.
  EXPECT_THROW(x.WriteRkCell(1), EXlsSheetLimitError);
  EXPECT_THROW(x.WriteLabelCell("x"), EXlsSheetLimitError);
  // No byte of either refused record reaches the stream.
  EXPECT_EQ(s.Size(), 65536 * 10);
}
