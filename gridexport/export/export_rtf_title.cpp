// The title rows of the RTF table. RTF merges no cells here: a caption node that spans
// several columns or levels is written into the top-left cell of its area, the other cells of
// the area stay empty, and the borders inside the area are left out, so that it reads as one
// cell.

#include "gridexport/export/export_rtf.h"
#include "gridexport/export/title_levels.h"

void TDBGridXExportAsRTF::EmitTitleRow(const TColumnsXList& columns) {
  // Without columns there are no levels to build: the title is the single empty row.
  if (Grid->UseMultiTitle && columns.Count() > 0) PutMultiLevelTitle(columns);
  else PutSingleLevelTitle(columns);
}

void TDBGridXExportAsRTF::PutSingleLevelTitle(const TColumnsXList& columns) {
  PutRtf("\\trowd");
  PutRtfLine("\\trgaph40");
  const int ppi = Grid->PixelsPerInch();
  std::int64_t x = 0;
  for (TColumnX* c : columns) {
    x += RtfColumnTwips(c->Width(), ppi);
    PutCellDefinition(TCellBorders{}, c->Title().Color(), x);
  }
  PutRtfLine("{\\trrh0");
  const AnsiString spacing = CellSpacing();
  for (TColumnX* c : columns) {
    PutRtf("\\pard\\intbl{" + RtfAlignWord(c->Title().Alignment()) + "\\sb" + spacing + "\\sa" + spacing);
    PutRtfRun(c->Title().Font(), c->Title().Caption(), c->Title().Color());
    PutRtfLine("\\cell}");
  }
  PutRtfLine("\\pard\\intbl\\row}");
}

void TDBGridXExportAsRTF::PutMultiLevelTitle(const TColumnsXList& columns) {
  // The exclusion lists hold this title's keys only, and are emptied however it ends.
  struct Exclusions {
    TDBGridXExportAsRTF& self;
    explicit Exclusions(TDBGridXExportAsRTF& s) : self(s) { Clear(); }
    ~Exclusions() { Clear(); }
    void Clear() {
      self.ExcludedLeft.clear();
      self.ExcludedTop.clear();
      self.ExcludedBottom.clear();
      self.ExcludedRight.clear();
    }
  } exclusions(*this);

  const int ppi = Grid->PixelsPerInch();
  TitleSpacing = RtfTitleSpacing(Grid->VTitleMargin, ppi);
  TTitleExpArr arr;
  TTitleLevels levels;
  BuildTitleLevels(*Grid, columns, arr, levels);

  const int n = columns.Count();
  for (int level = static_cast<int>(levels.size()) - 1; level >= 0; --level) {
    const bool upper = level > 0;
    PutRtf("\\trowd");
    PutRtfLine("\\trgaph40");
    std::int64_t x = 0;
    for (int c = 0; c < n; ++c) {
      const TTitleSpan span = ComputeTitleSpan(columns, levels, level, c);
      ExcludeSpanBorders(c, level, span.ColSpan, span.RowSpan);
      TColumnX& column = columns.Item(c);
      x += RtfColumnTwips(column.Width(), ppi);
      PutCellDefinition(ResolveCellBorders(c, level), upper ? Grid->FixedColor : column.Title().Color(), x);
    }
    PutRtfLine("{\\trrh0");
    for (int c = 0; c < n; ++c) {
      const THeadTreeNode* node = levels[static_cast<size_t>(level)][static_cast<size_t>(c)];
      // Every cell is centred; a blank cell (inside an area written to its left or above)
      // carries no text and no spacing.
      if (node) PutRtf("\\pard\\intbl{\\qc\\sb" + TitleSpacing + "\\sa" + TitleSpacing);
      else PutRtf("\\pard\\intbl{\\qc");
      const AnsiString text = node ? node->Text : AnsiString();
      TColumnX& column = columns.Item(c);
      if (upper) PutRtfRun(Grid->TitleFont, text, Grid->FixedColor);
      else PutRtfRun(column.Title().Font(), text, column.Title().Color());
      PutRtfLine("\\cell}");
    }
    PutRtfLine("\\pard\\intbl\\row}");
  }
}

void TDBGridXExportAsRTF::ExcludeSpanBorders(int c, int level, int colSpan, int rowSpan) {
  if (colSpan < 1 || rowSpan < 1 || (colSpan == 1 && rowSpan == 1)) return;
  const int lastCol = c + colSpan - 1;
  const int bottomLevel = level - rowSpan + 1;
  for (int col = c; col <= lastCol; ++col) {
    for (int l = level; l >= bottomLevel; --l) {
      const TTitleCellKey key{col, l};
      if (col != c) ExcludedLeft.insert(key);
      if (col != lastCol) ExcludedRight.insert(key);
      if (l != level) ExcludedTop.insert(key);
      if (l != bottomLevel) ExcludedBottom.insert(key);
    }
  }
}

TDBGridXExportAsRTF::TCellBorders TDBGridXExportAsRTF::ResolveCellBorders(int c, int level) const {
  const TTitleCellKey key{c, level};
  TCellBorders b;
  b.left = !ExcludedLeft.contains(key);
  b.top = !ExcludedTop.contains(key);
  b.bottom = !ExcludedBottom.contains(key);
  b.right = !ExcludedRight.contains(key);
  return b;
}
