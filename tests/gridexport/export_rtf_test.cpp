/*
 * Checks the RTF export against expected documents assembled from line vectors joined with the
 * local operator+. A document is the header, the colour table and the font table, then per grid
 * row a definition (\trowd, borders, then shading and right edge per cell), a group with one line
 * per cell, the row end, and a final closing brace. Colour indices 0, 1 and 2 start as black,
 * white and button face. The tests pin the twips and spacing conversions, font and colour
 * indexing, escaping, multi-level title borders, empty exports, and what a failed or short write
 * leaves in the target.
 */
#include "gridexport/export/export_rtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/grid_fixture.h"
#include "platform/core/exceptions.h"

namespace {

// The lines of an RTF document: every line but the last ends with CR LF.
std::vector<std::string> Lines(const std::string& doc) {
  // The last piece is kept even when empty, so a document ending in CR LF would show a trailing
  // empty line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = doc.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(doc.substr(start));
      return lines;
    }
    lines.push_back(doc.substr(start, end - start));
    start = end + 2;
  }
}

std::vector<std::string> Slice(const std::vector<std::string>& v, size_t from, size_t to) {
  return std::vector<std::string>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

TFont Tahoma8() {
  TFont f;
  f.Name = "Tahoma";
  f.Size = 8;
  f.Color = clWindowText;
  return f;
}

std::string Export(TestGrid& g, bool whole = true) {
  return ExportToString(TDBGridXExportAsRTF::Class(), g.grid, whole);
}

const char kHeader[] = "{\\rtf0\\ansi\\ansicpg1251";
const char kThreeColours[] = "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red212\\green208\\blue200;}";
const char kTahomaTable[] = "{\\fonttbl\\f0\\fnil Tahoma;}";
// Single borders on the left, top, bottom and right of a cell, all in colour 0.
const std::vector<std::string> kAllBorders = {"\\clbrdrl\\brdrs\\brdrcf0", "\\clbrdrt\\brdrs\\brdrcf0",
                                              "\\clbrdrb\\brdrs\\brdrcf0", "\\clbrdrr\\brdrs\\brdrcf0"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Restores a system colour at the end of a test.
struct SysColorScope {
  // SetSysColor returns the previous colour, which the destructor restores even when an assertion
  // ends the test early.
  SysColorScope(int index, TColor rgb) : index(index), old(SetSysColor(index, rgb)) {}
  ~SysColorScope() { SetSysColor(index, old); }
  int index;
  TColor old;
};

TEST(RtfExport, WorkedExample) {
  TestGrid g({{"name", ftString, 20}});
  g.AddRow({Variant::FromString("Smith")});
  TColumnX& c = g.AddColumn("name", 100);
  c.SetFont(Tahoma8());
  c.SetColor(clWhite);
  c.SetAlignment(taLeftJustify);
  c.Title().SetCaption("Name");
  c.Title().SetFont(Tahoma8());
  c.Title().SetColor(clBtnFace);

  // A row is \trowd, four borders, shading and edge, {\trrh0, the cell and the row end: 9 lines,
  // so two rows, 3 header lines and the brace make 22. 100 px is 1500 twips, \fs16 is 8 pt in
  // half-points, the title is shaded button face (2), the data white (1).
  const std::vector<std::string> row = {"\\trowd\\trgaph40"};
  const std::vector<std::string> expected =
      std::vector<std::string>{kHeader, kThreeColours, kTahomaTable} + row + kAllBorders +
      std::vector<std::string>{"\\clcbpat2\\cellx1500", "{\\trrh0",
                               "\\pard\\intbl{\\ql\\sb24\\sa24\\fs16\\f0\\cf0\\cb2 Name\\cell}", "\\pard\\intbl\\row}"} +
      row + kAllBorders +
      std::vector<std::string>{"\\clcbpat1\\cellx1500", "{\\trrh0",
                               "\\pard\\intbl{\\ql\\sb24\\sa24\\fs16\\f0\\cf0\\cb1 Smith\\cell}", "\\pard\\intbl\\row}",
                               "}"};
  ASSERT_EQ(expected.size(), 22u);
  const std::string doc = Export(g);
  EXPECT_EQ(Lines(doc), expected);
  EXPECT_EQ(doc.back(), '}');  // no CR LF after the closing brace
}

// A grid without records whose title is the given captions, titles and TitleFont black
// 8-point Tahoma in the button-face colour, columns 100 px wide.
void MultiTitleGrid(TestGrid& g, std::initializer_list<const char*> captions) {
  g.grid.UseMultiTitle = true;
  g.grid.TitleFont = Tahoma8();
  for (const char* caption : captions) {
    TColumnX& c = g.AddColumn("a", 100);
    c.Title().SetCaption(caption);
    c.Title().SetFont(Tahoma8());
  }
}

TEST(RtfExport, MultiLevelTitleWorkedExample) {
  TestGrid g({{"a", ftString, 10}});
  MultiTitleGrid(g, {"Phone|Home", "Phone|Work"});
  g.grid.TitleLeaf(0)->Height = 18, g.grid.TitleLeaf(1)->Height = 18, g.grid.TitleLeaf(0)->Parent->Height = 18;

  // Phone covers both columns: its left cell lacks the right border, its right cell the left one
  // and is empty with no spacing, so the two read as one cell.
  const std::vector<std::string> title =
      std::vector<std::string>{"\\trowd\\trgaph40", kAllBorders[0], kAllBorders[1], kAllBorders[2],
                               "\\clcbpat2\\cellx1500", kAllBorders[1], kAllBorders[2], kAllBorders[3],
                               "\\clcbpat2\\cellx3000", "{\\trrh0",
                               "\\pard\\intbl{\\qc\\sb55\\sa55\\fs16\\f0\\cf0\\cb2 Phone\\cell}",
                               "\\pard\\intbl{\\qc\\fs16\\f0\\cf0\\cb2 \\cell}", "\\pard\\intbl\\row}",
                               "\\trowd\\trgaph40"} +
      kAllBorders + std::vector<std::string>{"\\clcbpat2\\cellx1500"} + kAllBorders +
      std::vector<std::string>{"\\clcbpat2\\cellx3000", "{\\trrh0",
                               "\\pard\\intbl{\\qc\\sb55\\sa55\\fs16\\f0\\cf0\\cb2 Home\\cell}",
                               "\\pard\\intbl{\\qc\\sb55\\sa55\\fs16\\f0\\cf0\\cb2 Work\\cell}", "\\pard\\intbl\\row}"};
  ASSERT_EQ(title.size(), 28u);
  const std::vector<std::string> expected =
      std::vector<std::string>{kHeader, kThreeColours, kTahomaTable} + title + std::vector<std::string>{"}"};
  EXPECT_EQ(Lines(Export(g)), expected);
}

// Phone covers both levels, so its upper cell has no bottom border and the cell below has no top
// border and no text. The upper row uses the bold TitleFont and FixedColor red, appended as colour
// 3, even for Phone whose title colour is white; VTitleMargin 2 gives \sb5.
TEST(RtfExport, MultiLevelTitleNodeOverTwoLevelsHasNoInnerBorder) {
  TestGrid g({{"a", ftString, 10}});
  MultiTitleGrid(g, {"Address|Street", "Address|House", "Phone"});
  g.grid.TitleFont.Style = {fsBold};  // upper levels: the grid's TitleFont and FixedColor
  g.grid.FixedColor = clRed;
  g.grid.Columns()[0].Title().SetColor(clBtnFace);
  g.grid.Columns()[1].Title().SetColor(clBtnFace);
  g.grid.Columns()[2].Title().SetColor(clWhite);
  g.grid.VTitleMargin = 2;
  THeadTreeNode* street = g.grid.TitleLeaf(0);
  street->Height = 18, g.grid.TitleLeaf(1)->Height = 18, street->Parent->Height = 18, g.grid.TitleLeaf(2)->Height = 36;

  const std::string l = kAllBorders[0], t = kAllBorders[1], b = kAllBorders[2], r = kAllBorders[3];
  const std::vector<std::string> expected = {
      "\\trowd\\trgaph40",
      l, t, b, "\\clcbpat3\\cellx1500",
      t, b, r, "\\clcbpat3\\cellx3000",
      l, t, r, "\\clcbpat3\\cellx4500",  // Phone: no bottom border
      "{\\trrh0",
      "\\pard\\intbl{\\qc\\sb5\\sa5\\fs16\\b\\f0\\cf0\\cb3 Address\\cell}",
      "\\pard\\intbl{\\qc\\fs16\\b\\f0\\cf0\\cb3 \\cell}",
      "\\pard\\intbl{\\qc\\sb5\\sa5\\fs16\\b\\f0\\cf0\\cb3 Phone\\cell}",
      "\\pard\\intbl\\row}",
      "\\trowd\\trgaph40",
      l, t, b, r, "\\clcbpat2\\cellx1500",
      l, t, b, r, "\\clcbpat2\\cellx3000",
      l, b, r, "\\clcbpat1\\cellx4500",  // below Phone: no top border, no text
      "{\\trrh0",
      "\\pard\\intbl{\\qc\\sb5\\sa5\\fs16\\f0\\cf0\\cb2 Street\\cell}",
      "\\pard\\intbl{\\qc\\sb5\\sa5\\fs16\\f0\\cf0\\cb2 House\\cell}",
      "\\pard\\intbl{\\qc\\fs16\\f0\\cf0\\cb1 \\cell}",
      "\\pard\\intbl\\row}",
  };
  const std::vector<std::string> lines = Lines(Export(g));
  ASSERT_EQ(lines.size(), 3u + expected.size() + 1u);
  EXPECT_EQ(lines[1], std::string(kThreeColours).insert(std::string(kThreeColours).size() - 1,
                                                        "\\red255\\green0\\blue0;"));
  EXPECT_EQ(Slice(lines, 3, lines.size() - 1), expected);
}

TEST(RtfExport, SingleLevelTitleTakesItsAlignmentAndFlatSpacing) {
  for (bool flat : {false, true}) {
    TestGrid g({{"a", ftString, 10}});
    g.AddRow({Variant::FromString("v")});
    g.grid.Font = Tahoma8();
    g.grid.TitleFont = Tahoma8();
    g.grid.Flat = flat;
    TColumnX& c = g.AddColumn("a", 100);
    c.Title().SetCaption("T");
    c.Title().SetAlignment(taRightJustify);
    c.SetAlignment(taCenter);  // the footer's alignment too
    g.grid.FooterRowCount = 1;
    c.Footer().ValueType = fvtStaticText;
    c.Footer().Value = "F";
    c.Footer().SetFont(Tahoma8());
    const std::string sp = flat ? "\\sb12\\sa12" : "\\sb24\\sa24";
    const std::vector<std::string> lines = Lines(Export(g));
    ASSERT_EQ(lines.size(), 3u + 3u * 9u + 1u);
    EXPECT_EQ(lines[3 + 7], "\\pard\\intbl{\\qr" + sp + "\\fs16\\f0\\cf0\\cb2 T\\cell}");
    EXPECT_EQ(lines[3 + 9 + 7], "\\pard\\intbl{\\qc" + sp + "\\fs16\\f0\\cf0\\cb1 v\\cell}");
    EXPECT_EQ(lines[3 + 18 + 7], "\\pard\\intbl{\\qc" + sp + "\\fs16\\f0\\cf0\\cb1 F\\cell}");
  }
}

TEST(RtfExport, RightEdgesInTwips) {
  struct Case {
    int ppi;
    std::vector<int> widths;
    std::vector<std::string> edges;
  };
  // 100 px is 1500 twips at 96 ppi and 1200 at 120. At 120 ppi 39 px gives 467 and the second edge
  // is 934 = 2 × 467, so edges add converted widths rather than converting 78 px.
  const Case cases[] = {
      {96, {100, 50}, {"\\cellx1500", "\\cellx2250"}},
      {120, {100, 50}, {"\\cellx1200", "\\cellx1800"}},
      {120, {39, 39}, {"\\cellx467", "\\cellx934"}},  // each term truncated before it is added
  };
  for (const Case& c : cases) {
    TestGrid g({{"a", ftString, 10}});
    g.grid.SetPixelsPerInch(c.ppi);
    for (int w : c.widths) g.AddColumn("a", w);
    std::vector<std::string> edges;
    for (const std::string& line : Lines(Export(g))) {
      size_t at = line.find("\\cellx");
      if (at != std::string::npos) edges.push_back(line.substr(at));
    }
    EXPECT_EQ(edges, c.edges) << c.ppi;
  }
  EXPECT_EQ(TDBGridXExportAsRTF::RtfColumnTwips(39, 120), 467);
}

TEST(RtfExport, TitleSpacing) {
  struct Case {
    int margin, ppi;
    const char* spacing;
  };
  // Margin and ppi pairs with the \sb and \sa value each yields for title cells.
  const Case cases[] = {{10, 96, "55"}, {0, 96, "20"}, {2, 96, "5"}, {3, 96, "2"}, {10, 120, "40"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TDBGridXExportAsRTF::RtfTitleSpacing(c.margin, c.ppi), c.spacing) << c.margin << " at " << c.ppi;
  }
}

// Names differing only in letter case, Latin or code page 1251, share one font entry keeping the
// first spelling; backslashes and braces in text are escaped, the tab kept.
TEST(RtfExport, FontNamesFoldLetterCaseAndTextIsEscaped) {
  TestGrid g({{"a", ftString, 30}});
  g.AddRow({Variant::FromString(Utf8ToAnsi("a\\b{c}\tЖ"))});
  g.AddRow({Variant::FromString("")});
  const char* names[] = {"Tahoma", "TAHOMA", "Шрифт", "шРИФТ"};
  for (const char* name : names) {
    TFont f = Tahoma8();
    f.Name = Utf8ToAnsi(name);
    g.AddColumn("a", 10).SetFont(f);
  }
  g.grid.Options.Exclude(dgTitles);
  const std::vector<std::string> lines = Lines(Export(g));
  EXPECT_EQ(lines[2], Utf8ToAnsi("{\\fonttbl\\f0\\fnil Tahoma;\\f1\\fnil Шрифт;}"));
  // A row definition is \trowd plus four borders and an edge per column, 1 + 4 × 5 = 21 lines;
  // with {\trrh0, four cells and the row end a row is 27 lines.
  const int fonts[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    // A row: its definition (21 lines), "{\\trrh0", the four cells, its end.
    EXPECT_EQ(lines[3 + 22 + static_cast<size_t>(i)],
              "\\pard\\intbl{\\ql\\sb24\\sa24\\fs16\\f" + std::to_string(fonts[i]) + "\\cf0\\cb1 " +
                  Utf8ToAnsi("a\\\\b\\{c\\}\tЖ") + "\\cell}");
  }
  // An empty value: the run's space directly followed by the end of the cell.
  EXPECT_EQ(lines[3 + 27 + 22 + 3], "\\pard\\intbl{\\ql\\sb24\\sa24\\fs16\\f1\\cf0\\cb1 \\cell}");
}

TEST(RtfExport, RunStylesAndColourTableOrder) {
  TestGrid g({{"a", ftString, 10}});
  g.AddRow({Variant::FromString("x")});
  TFont f = Tahoma8();
  f.Style = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  f.Color = clBlue;
  TColumnX& c = g.AddColumn("a", 10);
  c.SetFont(f);
  c.SetColor(clDefault);  // wider than 24 bits: its low 24 bits, black
  g.grid.Options.Exclude(dgTitles);
  // The grid's cell event reaches both the shading and the cell's background.
  g.grid.OnGetCellParams = [](TCustomDBGridX&, TColumnX&, TFont&, TColor& background, TGridDrawState) {
    background = background == clDefault ? clRed : clLime;
  };
  const std::vector<std::string> lines = Lines(Export(g));
  EXPECT_EQ(lines[1], std::string(kThreeColours).insert(std::string(kThreeColours).size() - 1,
                                                        "\\red255\\green0\\blue0;\\red0\\green0\\blue255;"));
  EXPECT_EQ(lines[8], "\\clcbpat3\\cellx150");
  EXPECT_EQ(lines[10], "\\pard\\intbl{\\ql\\sb24\\sa24\\fs16\\b\\i\\strike\\ul\\f0\\cf4\\cb3 x\\cell}");
}

TEST(RtfExport, ColourIndexResolvesSystemColoursAndLowBits) {
  TDBGridXExportAsRTF rtf;
  struct Case {
    TColor color;
    int index;
  };
  // clNone resolves to white and clDefault to black; system colours and RGB values already present
  // reuse their index. 0x12345678 keeps 0x345678: red 120, green 86, blue 52, added once as index
  // 3 and found again for that RGB.
  const Case cases[] = {{clBlack, 0}, {clWhite, 1}, {clBtnFace, 2}, {clNone, 1},      {clDefault, 0},
                        {clWindow, 1}, {RGB(212, 208, 200), 2},     {0x12345678, 3}, {RGB(0x78, 0x56, 0x34), 3}};
  for (const Case& c : cases) EXPECT_EQ(rtf.RtfColorIndex(c.color), c.index) << c.color;
  EXPECT_EQ(rtf.ColorTable.back(), "120 86 52");
}

TEST(RtfExport, ButtonFaceEqualToWhiteLeavesTwoStartingColours) {
  // System colour 15 is the Windows button face; set to white it matches the white entry and is
  // not added again, so red takes index 2.
  SysColorScope white(15, RGB(255, 255, 255));
  TestGrid g({{"a", ftString, 10}});
  g.AddRow({Variant::FromString("x")});
  TColumnX& c = g.AddColumn("a", 10);
  c.SetFont(Tahoma8());
  c.SetColor(clRed);
  g.grid.Options.Exclude(dgTitles);
  const std::vector<std::string> lines = Lines(Export(g));
  EXPECT_EQ(lines[1], "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}");
  EXPECT_EQ(lines[8], "\\clcbpat2\\cellx150");
}

TEST(RtfExport, NoExportedColumnsWriteEmptyRows) {
  for (bool multi : {false, true}) {
    TestGrid g({{"a", ftString, 10}});
    g.AddRow({Variant::FromString("x")});
    g.AddColumn("a").SetVisible(false);
    g.grid.UseMultiTitle = multi;
    g.grid.FooterRowCount = 1;
    // Title, record and footer each still give an empty row, and the font table is empty.
    const std::vector<std::string> empty = {"\\trowd\\trgaph40", "{\\trrh0", "\\pard\\intbl\\row}"};
    const std::vector<std::string> expected = std::vector<std::string>{kHeader, kThreeColours, "{\\fonttbl}"} +
                                              empty + empty + empty + std::vector<std::string>{"}"};
    EXPECT_EQ(Lines(Export(g)), expected) << multi;
  }
}

TEST(RtfExport, NothingSelectedWritesNothing) {
  TestGrid g({{"a", ftString, 10}});
  g.AddRow({Variant::FromString("x")});
  g.AddColumn("a");
  // Without a selection and with whole false there is no document, not even the header.
  EXPECT_EQ(Export(g, false), "");
}

// When the body fails, the target keeps its earlier bytes, the body cache and colour table are
// reset, and Stream still points to the target.
TEST(RtfExport, FailureInTheBodyLeavesTheTargetUntouched) {
  TestGrid g({{"a", ftString, 10}});
  g.AddRow({Variant::FromString("x")});
  g.AddRow({Variant::FromString("y")});
  g.AddColumn("a");
  int calls = 0;
  g.grid.OnGetCellParams = [&](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) {
    if (++calls == 3) throw Exception("cell failed");  // in the second record
  };
  TMemoryStream target;
  target.Write("keep", 4);
  TDBGridXExportAsRTF rtf;
  rtf.Grid = &g.grid;
  EXPECT_THROW(rtf.ExportRowsToStream(target, true), Exception);
  EXPECT_EQ(target.Bytes(), "keep");
  EXPECT_EQ(rtf.BodyCache, nullptr);
  EXPECT_TRUE(rtf.ColorTable.empty());
  EXPECT_EQ(rtf.Stream, &target);

  // The same exporter starts again from fresh tables.
  g.grid.OnGetCellParams = nullptr;
  TMemoryStream second;
  rtf.ExportRowsToStream(second, true);
  // The failed run's colour entries are gone, so the table starts again from the three standard
  // colours.
  EXPECT_EQ(Lines(second.Bytes())[1], kThreeColours);
}

// An empty memory stream takes the body directly and gets the header in front of it; any
// other target gets the cached body: the bytes are the same either way, and a body that
// fails leaves the empty stream empty.
TEST(RtfExport, EmptyMemoryTargetGetsTheSameDocument) {
  TestGrid g({{"a", ftString, 10}, {"b", ftString, 10}});
  for (int i = 0; i < 300; ++i) g.AddRow({Variant::FromString("row " + std::to_string(i)), Variant::FromString("{x}")});
  g.AddColumn("a");
  g.AddColumn("b");

  TMemoryStream prefixed;
  prefixed.Write("p", 1);
  ExportGridToStream(TDBGridXExportAsRTF::Class(), g.grid, prefixed, true);
  TMemoryStreamX empty;
  empty.SetGrowthStep(65536);
  ExportGridToStream(TDBGridXExportAsRTF::Class(), g.grid, empty, true);
  // The prefixed target shows the bytes an export appends; the empty stream must hold exactly
  // those, with its position at the end and the header first.
  EXPECT_EQ("p" + empty.Bytes(), prefixed.Bytes());
  EXPECT_EQ(empty.Position(), empty.Size());
  EXPECT_EQ(Lines(empty.Bytes())[0], kHeader);

  int calls = 0;
  g.grid.OnGetCellParams = [&](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) {
    // The 401st cell call fails partway through the body; the empty stream is left with no bytes,
    // header included.
    if (++calls == 401) throw Exception("cell failed");
  };
  TMemoryStream failed;
  EXPECT_THROW(ExportGridToStream(TDBGridXExportAsRTF::Class(), g.grid, failed, true), Exception);
  EXPECT_EQ(failed.Size(), 0);
}

// A stream that takes fewer bytes than offered.
class ShortStream : public TMemoryStream {
 public:
  // Writes one byte less for any request over 100 bytes and reports the shorter count; smaller
  // writes pass whole.
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    return TMemoryStream::Write(buffer, count > 100 ? count - 1 : count);
  }
};

TEST(RtfExport, ShortWriteOfTheBodyRaises) {
  TestGrid g({{"a", ftString, 10}});
  for (int i = 0; i < 5; ++i) g.AddRow({Variant::FromString("x")});
  g.AddColumn("a");
  ShortStream target;
  // The missing byte is reported as EWriteError.
  EXPECT_THROW(ExportGridToStream(TDBGridXExportAsRTF::Class(), g.grid, target, true), EWriteError);
}

}  // namespace
