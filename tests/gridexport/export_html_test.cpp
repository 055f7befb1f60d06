/*
 * Checks the HTML export by building small grids, exporting them to a string with
 * TDBGridXExportAsHTML and comparing the document line by line against expected text. Lines splits
 * the output at CR LF and Joined puts expected lines back together with the same ending, so both
 * sides compare alike. The cases cover the fixed frame around the table, multi-level title rows
 * with their spans, escaping of cell text, nesting of font style tags, table attributes chosen
 * from grid options, footer cells, colour conversion, and how far the document gets when a cell
 * fails.
 */
#include "gridexport/export/export_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/grid_fixture.h"
#include "platform/core/exceptions.h"

namespace {

// The document's lines (every line must end with CR LF).
std::vector<std::string> Lines(const std::string& doc) {
  // A document ending in CR LF yields no trailing empty line and an empty document yields none at
  // all; a tail without CR LF is reported but kept, so the comparison that follows still shows it.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < doc.size()) {
    size_t end = doc.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF: " << doc.substr(start);
      lines.push_back(doc.substr(start));
      break;
    }
    lines.push_back(doc.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

TFont Tahoma8() {
  TFont f;
  f.Name = "Tahoma";
  f.Size = 8;
  f.Color = clWindowText;
  return f;
}

// Passes true, the flag the RTF tests call whole, so records are written without selecting any.
std::string Export(TestGrid& g) { return ExportToString(TDBGridXExportAsHTML::Class(), g.grid, true); }

// The FONT tag expected for Tahoma8, whose window-text colour comes out black.
const char kFont[] = "<FONT STYLE=\"font-family: Tahoma; font-size: 8pt; color: #000000\">";

TEST(HtmlExport, WorkedExample) {
  TestGrid g({{"phone", ftString, 20}});
  g.AddRow({Variant::FromString("22-33-44")});
  g.AddRow({Variant::FromString("")});
  g.grid.Name = "DBS";
  g.grid.Font = Tahoma8();
  TColumnX& c = g.AddColumn("phone", 120);
  c.Title().SetCaption(Utf8ToAnsi("Телефон"));
  c.Title().SetFont(Tahoma8());
  c.SetAlignment(taLeftJustify);

  const std::string td = "  <TD WIDTH=120 ALIGN=\"LEFT\" BGCOLOR=#FFFFFF>" + std::string(kFont);
  // Nine frame lines, the TABLE line and an empty line, three lines each for the title and two
  // records, and three closing lines: 9 + 2 + 9 + 3 = 23. Data cells carry BGCOLOR, the title cell
  // does not, and the empty value becomes &nbsp;.
  const std::vector<std::string> expected = {
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">",
      "<HTML>",
      "<HEAD>",
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">",
      "<TITLE>",
      "DBS",
      "</TITLE>",
      "</HEAD>",
      "<BODY>",
      "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#D4D0C8>",
      "",
      "<TR>",
      "  <TD WIDTH=120 ALIGN=\"LEFT\">" + std::string(kFont) + Utf8ToAnsi("Телефон") + "</FONT></TD>",
      "</TR>",
      "<TR>",
      td + "22-33-44</FONT></TD>",
      "</TR>",
      "<TR>",
      td + "&nbsp;</FONT></TD>",
      "</TR>",
      "</TABLE>",
      "</BODY>",
      "</HTML>",
  };
  ASSERT_EQ(expected.size(), 23u);
  EXPECT_EQ(Export(g), Joined(expected));
}

// Captions split at | into levels: Address spans its two leaves with COLSPAN, and Phone, with one
// level, spans both title rows with ROWSPAN. Upper cells take the bold TitleFont and no WIDTH;
// only the bottom row carries widths, 60 and 70 from width += 10.
TEST(HtmlExport, MultiLevelTitleRows) {
  TestGrid g({{"a", ftString, 10}});
  g.grid.UseMultiTitle = true;
  g.grid.TitleFont = Tahoma8();
  g.grid.TitleFont.Style = {fsBold};
  const char* captions[] = {"Address|Street", "Address|House", "Phone"};
  int width = 50;
  for (const char* caption : captions) {
    TColumnX& c = g.AddColumn("a", width += 10);
    c.Title().SetCaption(caption);
    c.Title().SetFont(Tahoma8());
    c.Title().SetAlignment(taRightJustify);  // multi-level cells are centred whatever it says
  }
  THeadTreeNode* street = g.grid.TitleLeaf(0);
  // Phone's height 36 equals the two 18-high levels it covers.
  street->Height = 18, g.grid.TitleLeaf(1)->Height = 18, street->Parent->Height = 18, g.grid.TitleLeaf(2)->Height = 36;

  const std::string bold = "<FONT STYLE=\"font-family: Tahoma; font-size: 8pt; color: #000000\"><B>";
  const std::vector<std::string> title = {
      "<TR>",
      "  <TD ALIGN=\"CENTER\" COLSPAN = \"2\">" + bold + "Address</B></FONT></TD>",
      "  <TD ALIGN=\"CENTER\" ROWSPAN = \"2\">" + bold + "Phone</B></FONT></TD>",
      "</TR>",
      "<TR>",
      "  <TD WIDTH=60 ALIGN=\"CENTER\">" + std::string(kFont) + "Street</FONT></TD>",
      "  <TD WIDTH=70 ALIGN=\"CENTER\">" + std::string(kFont) + "House</FONT></TD>",
      "</TR>",
  };
  const std::vector<std::string> lines = Lines(Export(g));
  // Eleven lines before the title, then the title, then three closing lines, since there are no
  // records.
  ASSERT_EQ(lines.size(), 11u + title.size() + 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.end() - 3), title);

  // A multi-level title with one level: only the bottom row, with widths, centred.
  g.grid.Columns().Delete(2);
  g.grid.Columns()[0].Title().SetCaption("Street");
  g.grid.Columns()[1].Title().SetCaption("House");
  const std::vector<std::string> one = Lines(Export(g));
  ASSERT_EQ(one.size(), 11u + 4u + 3u);
  EXPECT_EQ(one[11], "<TR>");
  EXPECT_EQ(one[12], "  <TD WIDTH=60 ALIGN=\"CENTER\">" + std::string(kFont) + "Street</FONT></TD>");
  EXPECT_EQ(one[14], "</TR>");
}

TEST(HtmlExport, CellTextIsEscapedAndEmptyTextIsNbsp) {
  struct Case {
    const char* text;
    const char* written;
  };
  // Already escaped text is escaped again; each expected cell is searched after the previous one,
  // so records must also come in order.
  const Case cases[] = {
      {"a&b<c>d\"", "a&amp;b&lt;c&gt;d&quot;"},
      {"&amp;", "&amp;amp;"},
      {"", "&nbsp;"},
      {" \tx\r\ny ", " \tx\r\ny "},  // blanks and line breaks stay as they are
  };
  TestGrid g({{"t", ftString, 20}});
  for (const Case& c : cases) g.AddRow({Variant::FromString(c.text)});
  g.grid.Font = Tahoma8();
  g.AddColumn("t", 40).SetAlignment(taCenter);
  g.grid.Options.Exclude(dgTitles);
  const std::string doc = Export(g);
  size_t at = 0;
  for (const Case& c : cases) {
    const std::string cell = "  <TD WIDTH=40 ALIGN=\"CENTER\" BGCOLOR=#FFFFFF>" + std::string(kFont) + c.written +
                             "</FONT></TD>\r\n";
    const size_t found = doc.find(cell, at);
    EXPECT_NE(found, std::string::npos) << c.text;
    if (found != std::string::npos) at = found + cell.size();
  }
}

// Size -8 is written as -8pt, styles open B, I, U, STRIKE and close in reverse, and the event's
// background RGB(0, 0x80, 0xFF) becomes #0080FF.
TEST(HtmlExport, StyleTagsNestInOrderAndSizeKeepsItsSign) {
  TestGrid g({{"t", ftString, 20}});
  g.AddRow({Variant::FromString("x")});
  g.AddColumn("t", 10);
  g.grid.Options.Exclude(dgTitles);
  g.grid.OnGetCellParams = [](TCustomDBGridX&, TColumnX&, TFont& font, TColor& background, TGridDrawState) {
    font = Tahoma8();
    font.Size = -8;
    font.Color = clRed;
    font.Style = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    background = RGB(0, 0x80, 0xFF);
  };
  EXPECT_NE(Export(g).find("  <TD WIDTH=10 ALIGN=\"LEFT\" BGCOLOR=#0080FF><FONT STYLE=\"font-family: Tahoma; "
                           "font-size: -8pt; color: #FF0000\"><B><I><U><STRIKE>x</STRIKE></U></I></B></FONT></TD>\r\n"),
            std::string::npos);
}

TEST(HtmlExport, TableLineByLinesCtl3DAndFlat) {
  struct Case {
    bool colLines, rowLines, ctl3d, flat;
    const char* table;
  };
  // Here padding is 1 for a flat grid, 2 otherwise; with lines on, a Ctl3D or flat grid gets
  // BORDER=1 and no spacing, while one that is neither gets BORDER=0 and CELLSPACING=1.
  const Case cases[] = {
      {false, false, true, false, "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#D4D0C8>"},
      {false, false, false, true, "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=1 BGCOLOR=#D4D0C8>"},
      {true, false, true, false, "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#D4D0C8>"},
      {false, true, true, true, "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=#D4D0C8>"},
      {true, true, false, false, "<TABLE BORDER=0 CELLSPACING=1 CELLPADDING=2 BGCOLOR=#D4D0C8>"},
  };
  for (const Case& c : cases) {
    TestGrid g({{"t", ftString, 20}});
    g.AddColumn("t");
    g.grid.Options = {dgTitles};
    if (c.colLines) g.grid.Options.Include(dgColLines);
    if (c.rowLines) g.grid.Options.Include(dgRowLines);
    g.grid.Ctl3D = c.ctl3d;
    g.grid.Flat = c.flat;
    const std::vector<std::string> lines = Lines(Export(g));
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[9], c.table);
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[5], "");  // no grid Name: an empty line between the TITLE lines
  }
}

// A hidden only column leaves no title row even with UseMultiTitle, yet each record still opens
// and closes an empty row.
TEST(HtmlExport, NoExportedColumnsGiveNoTitleAndEmptyRows) {
  TestGrid g({{"t", ftString, 20}});
  g.AddRow({Variant::FromString("x")});
  g.AddRow({Variant::FromString("y")});
  g.AddColumn("t").SetVisible(false);
  g.grid.UseMultiTitle = true;
  const std::vector<std::string> lines = Lines(Export(g));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.end()),
            (std::vector<std::string>{"<TR>", "</TR>", "<TR>", "</TR>", "</TABLE>", "</BODY>", "</HTML>"}));
}

TEST(HtmlExport, FooterCellTakesTheEventsAlignmentAndBackground) {
  TestGrid g({{"t", ftString, 20}});
  TColumnX& c = g.AddColumn("t", 30);
  c.Footer().ValueType = fvtStaticText;
  c.Footer().Value = "Sum";
  c.Footer().SetFont(Tahoma8());
  g.grid.FooterRowCount = 1;
  g.grid.Options.Exclude(dgTitles);
  g.grid.OnGetFooterParams = [](TCustomDBGridX&, int, int, TColumnX&, TFont&, TColor& background,
                                TAlignment& alignment, TGridDrawState, AnsiString&) {
    background = clRed;
    alignment = taRightJustify;
  };
  const std::vector<std::string> lines = Lines(Export(g));
  // Frame, one footer row, closing; the footer cell's background and alignment are the ones
  // OnGetFooterParams set.
  ASSERT_EQ(lines.size(), 11u + 3u + 3u);
  EXPECT_EQ(lines[12], "  <TD WIDTH=30 ALIGN=\"RIGHT\" BGCOLOR=#FF0000>" + std::string(kFont) + "Sum</FONT></TD>");
}

TEST(HtmlExport, ColorHex) {
  struct Case {
    TColor color;
    const char* hex;
  };
  // TColor keeps red in its low byte, so 0x12345678 keeps 0x345678 and is written red 78, green
  // 56, blue 34; clNone and clDefault give 000000 and system colours are resolved.
  const Case cases[] = {
      {clNone, "000000"},   {clBtnFace, "D4D0C8"}, {clRed, "FF0000"},          {RGB(0, 0x80, 0xFF), "0080FF"},
      {clWindow, "FFFFFF"}, {clDefault, "000000"}, {0x12345678, "785634"},  // wider than 24 bits: the low 24
  };
  for (const Case& c : cases) EXPECT_EQ(TDBGridXExportAsHTML::HtmlColorHex(c.color), c.hex) << c.color;
}

// The event throws at the first data cell; nothing closes the document, so the last 13 bytes are
// the title row's end and the opened data row.
TEST(HtmlExport, FailureEndsTheDocumentWhereItStood) {
  TestGrid g({{"t", ftString, 20}});
  g.AddRow({Variant::FromString("x")});
  g.AddColumn("t");
  g.grid.OnGetCellParams = [](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) {
    throw Exception("cell failed");
  };
  TMemoryStream s;
  EXPECT_THROW(ExportGridToStream(TDBGridXExportAsHTML::Class(), g.grid, s, true), Exception);
  const std::string doc = s.Bytes();
  EXPECT_EQ(doc.substr(doc.size() - 13), "</TR>\r\n<TR>\r\n");  // the title row, then the opened row
}

}  // namespace
