#pragma once
// TDBGridXExportAsRTF: the exported rows as one RTF document holding a single table: the
// title row or rows, one row per record and one per footer row.
//
// RTF names colours and fonts by their index in two tables of the header, and those are
// known only once the rows are written. So the whole body goes to a memory cache first,
// filling the tables on the way; then the header, the colour table, the font table and the
// cached body go to the target, the body in one verified write. An empty memory stream (the
// copy's buffer) takes the body directly and then gets the header put in front of it, so the
// body is never held twice. When building the body fails, nothing reaches the target stream.
//
// Geometry is in twips: a column's right edge is the running sum of trunc(Width / pixels per
// inch * 1440), each term truncated before it is added.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "gridexport/export/export_driver.h"

class TDBGridXExportAsRTF : public TDBGridXExport {
 public:
  static const TDBGridXExportClass& Class() { return ExportClassOf<TDBGridXExportAsRTF>("TDBGridXExportAsRTF"); }

  // The whole document: the body to BodyCache, then header, tables and body to the target.
  // A run that exports nothing (no selection) writes nothing.
  void ExportRowsToStream(TStream& stream, bool wholeDataSet) override;

  void BeginDocument() override;
  void EndDocument() override;
  // The column titles: one row, or one row per caption level with UseMultiTitle.
  void EmitTitleRow(const TColumnsXList& columns) override;
  void EmitDataRow(const TColumnsXList& columns) override;
  void EmitDataCell(TColumnX& column, TColCellParamsX& params) override;
  void EmitFooterRow(const TColumnsXList& columns, int footerRow) override;
  void EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background, TAlignment alignment,
                      const AnsiString& text) override;

  // The body of the running export (none when the body goes straight into an empty memory
  // stream); the tables' positions are the RTF indexes. All three live for one
  // ExportRowsToStream.
  std::unique_ptr<TMemoryStreamX> BodyCache;
  std::vector<AnsiString> ColorTable;  // colour keys "%3d%3d%3d" of red, green, blue
  std::vector<AnsiString> FontTable;   // font names, as first met

  // "\ql", "\qr" or "\qc".
  static AnsiString RtfAlignWord(TAlignment alignment);
  // One column's share of a row's right edge, in twips: trunc(width / ppi * 1440), computed
  // in extended precision.
  static std::int64_t RtfColumnTwips(int width, int pixelsPerInch);
  // The paragraph spacing of the multi-level title cells:
  // |trunc(vTitleMargin / 2 / ppi * 1440 - 20)| in decimal, computed in extended precision.
  static AnsiString RtfTitleSpacing(int vTitleMargin, int pixelsPerInch);

  // The position of the name in FontTable (letter case of the ANSI code page ignored),
  // appended when absent.
  int RtfFontIndex(const AnsiString& name);
  // The position of the colour in ColorTable, appended when absent. A system colour counts
  // as its current RGB value; any other value by its low 24 bits (clNone counts as white).
  int RtfColorIndex(TColor color);

  // Writes to Stream; PutRtfLine adds CR LF.
  void PutRtf(const AnsiString& s);
  void PutRtfLine(const AnsiString& s);
  // The header line, the colour table and the font table, to Stream.
  void PutRtfHeader();
  // Character formatting (size, styles, font, colour, background) and the text, with
  // backslashes and braces escaped.
  void PutRtfRun(const TFont& font, const AnsiString& text, TColor background);
  // One single-line border in colour 0 per flag set, in the order left, top, bottom, right.
  void PutCellBorders(bool left, bool top, bool bottom, bool right);
  // The shading of a data cell: the column's Color after the grid's cell event.
  TColor DataCellShadeColor(const TColumnsXList& columns, int position);
  // The shading of a footer cell: the footer's Color after the grid's footer event.
  TColor FooterCellShadeColor(const TColumnsXList& columns, int position, int footerRow);

  // ---- the multi-level title ----
  // A title cell: its column position and its level.
  using TTitleCellKey = std::pair<int, int>;
  struct TCellBorders {
    bool left = true, top = true, bottom = true, right = true;
  };
  // Enters the inner borders of the area of w columns from c and h levels down from L.
  void ExcludeSpanBorders(int c, int level, int colSpan, int rowSpan);
  // All four borders, less those the exclusion lists name for the cell.
  TCellBorders ResolveCellBorders(int c, int level) const;
  // Filled while one multi-level title is written, empty otherwise.
  std::set<TTitleCellKey> ExcludedLeft, ExcludedTop, ExcludedBottom, ExcludedRight;
  AnsiString TitleSpacing;

 private:
  // "12" for a flat grid, else "24".
  AnsiString CellSpacing() const;
  // One cell of a row definition: its borders, its background ("\clcbpat" and the colour's
  // index: the cell's background colour; a 100% pattern shading instead is drawn black by
  // LibreOffice) and its right edge.
  void PutCellDefinition(const TCellBorders& borders, TColor shade, std::int64_t rightEdge);
  void PutSingleLevelTitle(const TColumnsXList& columns);
  void PutMultiLevelTitle(const TColumnsXList& columns);

  bool documentBegun_ = false;
};
