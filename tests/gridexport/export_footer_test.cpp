// Footer values: the accumulators the export keeps for sum and count footers, their texts,
// and the footer row's event and cell arguments.

#include <gtest/gtest.h>

#include "tests/support/grid_fixture.h"
#include "gridexport/export/export_driver.h"
#include "platform/core/exceptions.h"

namespace {

// One footer cell as the recorder saw it: its exported column, its footer row, its final text, and
// the accumulator's scaled value read at the moment the cell is emitted.
struct FooterCell {
  int dataCol;
  int row;
  std::string text;
  std::int64_t total;  // FooterTotals at row * N + dataCol
};
// Filled by the recorder, which the export creates from its class object, so the test never holds
// the instance; Footers clears it before each export.
std::vector<FooterCell> gCells;
size_t gTotalsAtBegin = 0;

class FooterRecorder : public TDBGridXExport {
 public:
  static const TDBGridXExportClass& Class() { return ExportClassOf<FooterRecorder>("FooterRecorder"); }
  void BeginDocument() override { gTotalsAtBegin = FooterTotals.size(); }
  void EmitFooterCell(int dataCol, int row, TColumnX&, TFont&, TColor, TAlignment, const AnsiString& text) override {
    const size_t n = static_cast<size_t>(ExportColumns->Count());
    // The entry for a cell sits at row * n + dataCol, n being the number of exported columns; at()
    // throws if the layout is smaller, failing the test instead of reading past the end.
    gCells.push_back({dataCol, row, text, FooterTotals.at(static_cast<size_t>(row) * n + static_cast<size_t>(dataCol)).scaled});
  }
};

// Runs an export only for its calls into the recorder: the produced text is discarded and the
// cells gathered during this export are returned.
std::vector<FooterCell> Footers(TCustomDBGridX& grid) {
  gCells.clear();
  ExportToString(FooterRecorder::Class(), grid);
  return gCells;
}

// Values 1, null, 2 in an integer field; a second integer field "other" holding 10, 20, 30.
struct OneNullTwo : TestGrid {
  // Only n becomes a grid column; other stays a dataset field that a footer can name through
  // FieldName.
  OneNullTwo() : TestGrid({{"n", ftInteger}, {"other", ftInteger}}) {
    AddRow({Variant::FromInteger(1), Variant::FromInteger(10)});
    AddRow({Variant::Null(), Variant::FromInteger(20)});
    AddRow({Variant::FromInteger(2), Variant::FromInteger(30)});
    AddColumn("n");
    grid.Selection().SelectAll();
  }
  // Raises FooterRowCount to the column's footer count, so each added footer becomes the next
  // exported footer row: the first at row 0, the second at row 1.
  TColumnFooterX& AddFooter(TColumnX& c, TFooterValueType type, const char* fieldName = "") {
    TColumnFooterX& f = c.Footers().Add();
    f.ValueType = type;
    f.FieldName = fieldName;
    grid.FooterRowCount = c.Footers().Count();
    return f;
  }
};

}  // namespace

// The sum skips the null, 1 + 2 = 3, while the count takes every record, nulls included, also 3;
// both are kept times 10000, so 3 is stored as 30000.
TEST(ExportFooters, WorkedExampleSumAndCount) {
  OneNullTwo g;
  g.AddFooter(g.grid.Columns()[0], fvtSum);
  g.AddFooter(g.grid.Columns()[0], fvtCount);
  auto cells = Footers(g.grid);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].total, 30000);
  EXPECT_EQ(cells[0].text, "3");
  EXPECT_EQ(cells[1].total, 30000);
  EXPECT_EQ(cells[1].text, "3");
}

TEST(ExportFooters, TotalsByKind) {
  struct Case {
    const char* name;
    TFooterValueType type;
    const char* fieldName;
    bool twoRecordsOnly;  // export the first and the last record only
    bool empty;           // no records at all
    std::int64_t total;
    const char* text;
  };
  // Worked rows: other holds 10, 20, 30, so its sum is 60, kept as 600000; with only the first and
  // last record exported it is 10 + 30 = 40, and the count of those two is 2, kept as 20000.
  const Case cases[] = {
      {"a sum over no records", fvtSum, "", false, true, 0, "0"},
      {"a count over no records", fvtCount, "", false, true, 0, "0"},
      {"a count of a field that does not exist stays 0", fvtCount, "missing", false, false, 0, "0"},
      {"a sum of a field that does not exist is empty", fvtSum, "missing", false, false, 0, ""},
      {"a sum of another field than the column's", fvtSum, "other", false, false, 600000, "60"},
      {"only the exported records count", fvtSum, "other", true, false, 400000, "40"},
      {"a count covers exported records, nulls included", fvtCount, "", true, false, 20000, "2"},
      {"other kinds take the grid's own text", fvtStaticText, "", false, false, 0, "static"},
      {"no footer: empty", fvtNon, "", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneNullTwo g;
    // Every footer gets the text static, but only the static-text kind shows it.
    g.AddFooter(g.grid.Columns()[0], c.type, c.fieldName).Value = "static";
    if (c.twoRecordsOnly) g.grid.Selection().SelectRecords({g.At(1), g.At(3)});
    if (c.empty) g.ds.EmptyDataSet();
    auto cells = Footers(g.grid);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].total, c.total);
    EXPECT_EQ(cells[0].text, c.text);
  }
}

// Integer 1000 + 234 = 1234 takes the field's #,##0 pattern, float 1.25 + 2 = 3.25 and currency
// 2.5 + 1 = 3.5 take their field's own formatting, and large integers 5 + 7 = 12 are totalled but
// given no text.
TEST(ExportFooters, SumTextFollowsTheFieldNotTheFooter) {
  TestGrid g({{"i", ftInteger}, {"f", ftFloat}, {"c", ftCurrency}, {"big", ftLargeint}});
  g.AddRow({Variant::FromInteger(1000), Variant::FromDouble(1.25), Variant::FromDouble(2.5), Variant::FromInt64(5)});
  g.AddRow({Variant::FromInteger(234), Variant::FromDouble(2), Variant::FromDouble(1), Variant::FromInt64(7)});
  for (const char* f : {"i", "f", "c", "big"}) {
    TColumnFooterX& footer = g.AddColumn(f).Footer();
    footer.ValueType = fvtSum;
    footer.DisplayFormat = "0.000";  // the footer's own pattern is not used
  }
  g.grid.FooterRowCount = 1;
  g.grid.Selection().SelectAll();
  static_cast<TNumericField&>(g.ds.FieldByName("i")).DisplayFormat = "#,##0";
  auto cells = Footers(g.grid);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].text, "1,234");
  EXPECT_EQ(cells[1].text, "3.25");
  EXPECT_EQ(cells[2].text, "$3.50");
  EXPECT_EQ(cells[3].total, 120000) << "a large integer sum is kept";
  EXPECT_EQ(cells[3].text, "") << "but has no text";
}

// Column b is hidden and each column has an empty footer row 0 above a sum row 1; the event
// receives the grid's column index, EmitFooterCell the index among exported columns.
TEST(ExportFooters, TotalsLayoutAndTheEventsColumnIndex) {
  // Four grid columns; the rectangle starts at the grid's third column (visible).
  TestGrid g({{"a", ftInteger}, {"b", ftInteger}, {"c", ftInteger}, {"d", ftInteger}});
  g.AddRow({Variant::FromInteger(1), Variant::FromInteger(2), Variant::FromInteger(3), Variant::FromInteger(4)});
  for (const char* f : {"a", "b", "c", "d"}) {
    TColumnX& c = g.AddColumn(f);
    c.Footers().Add().ValueType = fvtNon;
    c.Footers().Add().ValueType = fvtSum;
  }
  g.grid.FooterRowCount = 2;
  g.grid.Columns()[1].SetVisible(false);
  std::vector<int> eventCols;
  g.grid.OnGetFooterParams = [&](TCustomDBGridX&, int dataCol, int row, TColumnX&, TFont&, TColor&, TAlignment&,
                                 TGridDrawState, AnsiString& text) {
    eventCols.push_back(dataCol);
    if (row == 1) text += "!";
  };

  // Grid columns 2 and 3 of the first record: exported columns are c and d, n = 2, so c's sum 3
  // sits at entry 1 * 2 + 0 = 2 and d's sum 4 at entry 3.
  g.grid.Selection().SelectRect(2, 3, g.At(1), g.At(1));
  auto cells = Footers(g.grid);
  EXPECT_EQ(gTotalsAtBegin, 4u);  // two footer rows, two exported columns
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(eventCols, (std::vector<int>{2, 3, 2, 3}));
  EXPECT_EQ(cells[0].dataCol, 0);
  EXPECT_EQ(cells[3].dataCol, 1);
  EXPECT_EQ(cells[3].row, 1);
  EXPECT_EQ(cells[2].total, 30000);
  EXPECT_EQ(cells[3].total, 40000);
  EXPECT_EQ(cells[3].text, "4!") << "the event may change the text";

  // Everything: the hidden column is skipped, three exported columns, six entries.
  g.grid.Selection().SelectAll();
  // Exported columns are now a, c and d, so n = 3; the event still reports grid indices, skipping
  // 1 for the hidden b, and cells come row by row, left to right.
  eventCols.clear();
  cells = Footers(g.grid);
  EXPECT_EQ(gTotalsAtBegin, 6u);
  EXPECT_EQ(eventCols, (std::vector<int>{0, 2, 3, 0, 2, 3}));
  EXPECT_EQ(cells[5].dataCol, 2);
  EXPECT_EQ(cells[5].total, 40000);  // entry 1 * 3 + 2
}

// Each value is 5e14, so the sum 1e15 kept times 10000 would be 1e19, beyond the largest 64-bit
// integer; the export throws EOverflow and still leaves the dataset's controls enabled.
TEST(ExportFooters, ATotalOutOfRangeEndsTheExport) {
  TestGrid g({{"f", ftFloat}});
  g.AddRow({Variant::FromDouble(5e14)});
  g.AddRow({Variant::FromDouble(5e14)});
  g.AddColumn("f").Footer().ValueType = fvtSum;
  g.grid.FooterRowCount = 1;
  g.grid.Selection().SelectAll();
  EXPECT_THROW(Footers(g.grid), EOverflow);
  EXPECT_FALSE(g.ds.ControlsDisabled());
}
