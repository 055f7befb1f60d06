// Text and CSV writers: the worked example byte for byte, the shape of lines around titles,
// footers, empty column lists and empty runs, and the CSV separator setting.

#include "gridexport/export/export_text.h"

#include <gtest/gtest.h>

#include "tests/support/grid_fixture.h"

namespace {

// The expected text output of ExampleGrid, given with its explicit length of 14 so the string
// constructor keeps every listed byte.
const std::string kTextExample("\x41\x09\x42\x0D\x0A\x78\x09\x31\x0D\x0A\x79\x22\x7A\x09", 14);
// The expected CSV output: every value quoted, a quote inside a value doubled, fields joined by
// ';' and lines by CR LF, with no line end after the last line; each of the three lines is 9
// bytes, 27 in all.
const std::string kCsvExample =
    "\"A\";\"B\"\r\n"
    "\"x\";\"1\"\r\n"
    "\"y\"\"z\";\"\"";

// Two columns captioned A and B; records (x, 1) and (y"z, empty text).
struct ExampleGrid : TestGrid {
  ExampleGrid() : TestGrid({{"a", ftString, 10}, {"b", ftString, 10}}) {
    AddRow({Variant::FromString("x"), Variant::FromString("1")});
    AddRow({Variant::FromString("y\"z"), Variant::FromString("")});
    AddColumn("a").Title().SetCaption("A");
    AddColumn("b").Title().SetCaption("B");
    // ExportToString runs here with wholeDataSet false, so the writers export the selection;
    // selecting all makes both records part of it.
    grid.Selection().SelectAll();
  }
};

std::string Text(TCustomDBGridX& grid) { return ExportToString(TDBGridXExportAsText::Class(), grid); }
std::string Csv(TCustomDBGridX& grid) { return ExportToString(TDBGridXExportAsCSV::Class(), grid); }

}  // namespace

TEST(TextExport, WorkedExampleByteForByte) {
  ExampleGrid g;
  std::string text = Text(g.grid);
  EXPECT_EQ(text.size(), 14u);
  // Comparing hex dumps makes a failure show the differing bytes instead of unprintable
  // characters.
  EXPECT_EQ(Hex(text), Hex(kTextExample));
  std::string csv = Csv(g.grid);
  EXPECT_EQ(csv.size(), 27u);
  EXPECT_EQ(Hex(csv), Hex(kCsvExample));
}

TEST(TextExport, LineShapes) {
  struct Case {
    const char* name;
    bool titles;
    int footers;        // static-text footers "f" on every column
    bool hideColumns;   // no visible columns at all
    bool oneColumn;     // only column A shown
    bool emptyData;
    const char* text;
    const char* csv;
  };
  const Case cases[] = {
      {"no titles: the first data line starts the output", false, 0, false, false, false,
       "x\t1\r\ny\"z\t", "\"x\";\"1\"\r\n\"y\"\"z\";\"\""},
      {"footer lines follow the data like data lines", true, 2, false, false, false,
       "A\tB\r\nx\t1\r\ny\"z\t\r\nf\tf\r\nf\tf",
       "\"A\";\"B\"\r\n\"x\";\"1\"\r\n\"y\"\"z\";\"\"\r\n\"f\";\"f\"\r\n\"f\";\"f\""},
      {"no records, no titles: the first footer line starts the output", false, 1, false, false, true, "f\tf",
       "\"f\";\"f\""},
      {"one column: no separator anywhere", true, 0, false, true, false, "A\r\nx\r\ny\"z", "\"A\"\r\n\"x\"\r\n\"y\"\"z\""},
      {"no columns: k lines give k - 1 line ends", true, 1, true, false, false, "\r\n\r\n\r\n", "\r\n\r\n\r\n"},
      {"nothing at all: an empty stream", false, 0, false, false, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExampleGrid g;
    // Removing dgTitles drops the caption line, so the output starts with the first data or footer
    // line.
    if (!c.titles) g.grid.Options.Exclude(dgTitles);
    g.grid.FooterRowCount = c.footers;
    // Every column gets a static footer "f", but footer lines appear only as many times as
    // FooterRowCount says, so the cases with zero footers write none.
    for (const auto& col : g.grid.Columns()) {
      col->Footer().ValueType = fvtStaticText;
      col->Footer().Value = "f";
    }
    // The comma operator hides both columns in one statement; with no column left each line is
    // empty and only the separating line ends remain, e.g. the title, two records and one footer
    // make four lines and three CR LF pairs.
    if (c.hideColumns) g.grid.Columns()[0].SetVisible(false), g.grid.Columns()[1].SetVisible(false);
    if (c.oneColumn) g.grid.Columns()[1].SetVisible(false);
    // Empties the data set while keeping the columns, so only titles and footers are left to
    // write.
    if (c.emptyData) g.ds.EmptyDataSet();
    EXPECT_EQ(Hex(Text(g.grid)), Hex(c.text));
    EXPECT_EQ(Hex(Csv(g.grid)), Hex(c.csv));
  }
}

TEST(TextExport, ValuesAreWrittenUnchangedInsideTheirQuotes) {
  TestGrid g({{"a", ftString, 40}});
  // Non-ASCII text in the single-byte string type, followed by the CSV separator, a tab, a line
  // break and quotes; neither writer escapes any of these except that CSV doubles the quotes.
  const AnsiString cyrillic = Utf8ToAnsi("Иванов");
  g.AddRow({Variant::FromString(cyrillic + ";\t\r\n\"q\"")});
  g.AddColumn("a");
  g.grid.Options.Exclude(dgTitles);
  g.grid.Selection().SelectAll();
  EXPECT_EQ(Text(g.grid), cyrillic + ";\t\r\n\"q\"");
  EXPECT_EQ(Csv(g.grid), "\"" + cyrillic + ";\t\r\n\"\"q\"\"\"");
}

TEST(TextExport, CsvSeparatorIsTakenWhenTheExporterIsMade) {
  ExampleGrid g;
  g.grid.Options.Exclude(dgTitles);
  struct Restore {
    // Saves the global separator so the destructor puts it back when the test ends, even after a
    // failed expectation.
    char saved = CsvFieldDelimiter;
    ~Restore() { CsvFieldDelimiter = saved; }
  } restore;
  auto early = TDBGridXExportAsCSV::Class().Create();  // made while the setting is ';'
  CsvFieldDelimiter = ',';
  // Csv builds a fresh exporter, which reads the new ',' setting.
  EXPECT_EQ(Csv(g.grid), "\"x\",\"1\"\r\n\"y\"\"z\",\"\"");
  early->Grid = &g.grid;
  TMemoryStream s;
  // early keeps the ';' it took when it was made, whatever the global setting is now.
  early->ExportRowsToStream(s, false);
  EXPECT_EQ(s.Bytes(), "\"x\";\"1\"\r\n\"y\"\"z\";\"\"");
  // A second run on the same object starts again without a line end in front.
  TMemoryStream again;
  early->ExportRowsToStream(again, false);
  EXPECT_EQ(again.Bytes(), s.Bytes());
}
