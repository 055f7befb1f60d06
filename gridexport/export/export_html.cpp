/*
 * Writes the HTML export straight to the driver's Stream, with nothing buffered. BeginDocument
 * writes the head and the opening table tag, and EndDocument closes them. Title rows are either a
 * single row of captions or one row per caption level, built with BuildTitleLevels and
 * ComputeTitleSpan. Data and footer rows wrap the base class's per-cell loops in TR lines. Every
 * cell goes through PutCell and HtmlFontText to WriteRawString.
 */
#include "gridexport/export/export_html.h"

#include <cstdio>

#include "gridexport/export/title_levels.h"

namespace {

const char kCrLf[] = "\r\n";

// One pass into a new string, so the inserted text is never scanned again: "a<b" with '<' becomes
// "a&lt;b".
void ReplaceAll(AnsiString& s, char what, const char* by) {
  AnsiString out;
  out.reserve(s.size());
  for (char ch : s) {
    if (ch == what) out += by;
    else out += ch;
  }
  s.swap(out);
}

}  // namespace

AnsiString TDBGridXExportAsHTML::HtmlAlignWord(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return "RIGHT";
    case taCenter: return "CENTER";
    default: return "LEFT";
  }
}

AnsiString TDBGridXExportAsHTML::HtmlColorHex(TColor color) {
  if (color == clNone) return "000000";
  // System colours through the system colour table; other values wider than 24 bits (the
  // default-colour marker, palette-relative values) by their low 24 bits.
  const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
  // Six digits and the terminator fit in eight bytes.
  char buf[8];
  // TColor keeps red in the low byte, as a Windows COLORREF does, so 0x0000FF gives "FF0000".
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  return buf;
}

// The ampersand goes first, so the ampersands of later entities are not escaped again: "<" gives
// "&lt;", not "&amp;lt;".
AnsiString TDBGridXExportAsHTML::HtmlEscape(const AnsiString& text) {
  AnsiString s = text;
  ReplaceAll(s, '&', "&amp;");
  ReplaceAll(s, '<', "&lt;");
  ReplaceAll(s, '>', "&gt;");
  ReplaceAll(s, '"', "&quot;");
  return s;
}

void TDBGridXExportAsHTML::PutHtml(const AnsiString& s) { WriteRawString(*Stream, s); }

void TDBGridXExportAsHTML::PutHtmlLine(const AnsiString& s) { WriteRawString(*Stream, s + kCrLf); }

// The style tags close in the reverse of their opening order, so they nest.
void TDBGridXExportAsHTML::HtmlFontText(const TFont& font, const AnsiString& text) {
  const bool bold = font.Style.Contains(fsBold), italic = font.Style.Contains(fsItalic),
             underline = font.Style.Contains(fsUnderline), strike = font.Style.Contains(fsStrikeOut);
  AnsiString s = "<FONT STYLE=\"font-family: " + font.Name + "; font-size: " + std::to_string(font.Size) +
                 "pt; color: #" + HtmlColorHex(font.Color) + "\">";
  if (bold) s += "<B>";
  if (italic) s += "<I>";
  if (underline) s += "<U>";
  if (strike) s += "<STRIKE>";
  // An empty text writes "&nbsp;", so the cell is never empty.
  s += text.empty() ? AnsiString("&nbsp;") : HtmlEscape(text);
  if (strike) s += "</STRIKE>";
  if (underline) s += "</U>";
  if (italic) s += "</I>";
  if (bold) s += "</B>";
  s += "</FONT>";
  PutHtml(s);
}

// Each cell is one line: the opening tag, the font element, then "</TD>" with CR LF.
void TDBGridXExportAsHTML::PutCell(const TCellLooks& looks, const TFont& font, const AnsiString& text) {
  AnsiString s = "  <TD";
  if (looks.width >= 0) s += " WIDTH=" + std::to_string(looks.width);
  s += " ALIGN=\"" + looks.align + "\"";
  if (looks.hasBackground) s += " BGCOLOR=#" + HtmlColorHex(looks.background);
  if (looks.colSpan > 1) s += " COLSPAN = \"" + std::to_string(looks.colSpan) + "\"";
  if (looks.rowSpan > 1) s += " ROWSPAN = \"" + std::to_string(looks.rowSpan) + "\"";
  s += ">";
  PutHtml(s);
  HtmlFontText(font, text);
  PutHtmlLine("</TD>");
}

void TDBGridXExportAsHTML::BeginDocument() {
  PutHtmlLine("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">");
  PutHtmlLine("<HTML>");
  PutHtmlLine("<HEAD>");
  // Readers decode the ANSI bytes of the texts by this.
  PutHtmlLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">");
  PutHtmlLine("<TITLE>");
  PutHtmlLine(Grid->Name);
  PutHtmlLine("</TITLE>");
  PutHtmlLine("</HEAD>");
  PutHtmlLine("<BODY>");
  const bool lines = Grid->Options.Contains(dgColLines) || Grid->Options.Contains(dgRowLines);
  // Without grid lines the cells touch. With lines, a 3D grid gets a one-pixel border, and a flat
  // one gets one pixel of spacing that shows the table's background colour between cells. The
  // padding is 1 for a flat grid, else 2.
  const char* border = !lines ? "BORDER=0 CELLSPACING=0 CELLPADDING="
                       : Grid->Ctl3D ? "BORDER=1 CELLSPACING=0 CELLPADDING="
                                     : "BORDER=0 CELLSPACING=1 CELLPADDING=";
  // The table line carries its own CR LF and is then written as a line: an empty line follows.
  PutHtmlLine(AnsiString("<TABLE ") + border + (Grid->Flat ? "1" : "2") + " BGCOLOR=#" +
              HtmlColorHex(Grid->FixedColor) + ">" + kCrLf);
}

void TDBGridXExportAsHTML::EndDocument() {
  PutHtmlLine("</TABLE>");
  PutHtmlLine("</BODY>");
  PutHtmlLine("</HTML>");
}

void TDBGridXExportAsHTML::EmitTitleRow(const TColumnsXList& columns) {
  const int n = columns.Count();
  // No columns: no title row is written at all.
  if (n == 0) return;
  if (!Grid->UseMultiTitle) {
    PutHtmlLine("<TR>");
    for (TColumnX* c : columns) {
      TCellLooks looks;
      looks.width = c->Width();
      looks.align = HtmlAlignWord(c->Title().Alignment());
      PutCell(looks, c->Title().Font(), c->Title().Caption());
    }
    PutHtmlLine("</TR>");
    return;
  }

  TTitleExpArr arr;
  TTitleLevels levels;
  BuildTitleLevels(*Grid, columns, arr, levels);
  // Level 0 holds the column captions, so the loop runs from the highest level down, writing the
  // outermost captions first. A null slot writes no cell.
  for (int k = static_cast<int>(levels.size()) - 1; k >= 0; --k) {
    PutHtmlLine("<TR>");
    for (int c = 0; c < n; ++c) {
      const THeadTreeNode* node = levels[static_cast<size_t>(k)][static_cast<size_t>(c)];
      if (!node) continue;
      const TTitleSpan span = ComputeTitleSpan(columns, levels, k, c);
      TCellLooks looks;
      looks.align = "CENTER";
      looks.colSpan = span.ColSpan;
      looks.rowSpan = span.RowSpan;
      // Only the lowest level carries the column's width and title font; higher levels use the
      // grid's title font and no width.
      if (k == 0) {
        TColumnX& column = columns.Item(c);
        looks.width = column.Width();
        PutCell(looks, column.Title().Font(), node->Text);
      } else {
        PutCell(looks, Grid->TitleFont, node->Text);
      }
    }
    PutHtmlLine("</TR>");
  }
}

void TDBGridXExportAsHTML::EmitDataRow(const TColumnsXList& columns) {
  PutHtmlLine("<TR>");
  TDBGridXExport::EmitDataRow(columns);
  PutHtmlLine("</TR>");
}

void TDBGridXExportAsHTML::EmitDataCell(TColumnX& column, TColCellParamsX& params) {
  TCellLooks looks;
  looks.width = column.Width();
  looks.align = HtmlAlignWord(params.Alignment);
  looks.hasBackground = true;
  looks.background = params.Background;
  // The base driver points params.Font at its working font; the column's own font is used only
  // when that pointer is null.
  PutCell(looks, params.Font ? *params.Font : column.Font(), params.Text);
}

void TDBGridXExportAsHTML::EmitFooterRow(const TColumnsXList& columns, int footerRow) {
  PutHtmlLine("<TR>");
  TDBGridXExport::EmitFooterRow(columns, footerRow);
  PutHtmlLine("</TR>");
}

// Footer cells always write a background colour, unlike title cells.
void TDBGridXExportAsHTML::EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background,
                                          TAlignment alignment, const AnsiString& text) {
  (void)dataCol;
  (void)row;
  TCellLooks looks;
  looks.width = column.Width();
  looks.align = HtmlAlignWord(alignment);
  looks.hasBackground = true;
  looks.background = background;
  PutCell(looks, font, text);
}
