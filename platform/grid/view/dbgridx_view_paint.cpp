// Drawing the grid: titles, indicator, data rows and footers. Only the rows on screen are
// read, each through a record peek (the data set does not move and tells no one).

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <utility>

#include "platform/grid/view/dbgridx_view.h"
#include "platform/grid/view/view_style.h"

namespace {

// Head-tree node heights are in units of 18 and scale to titleUnit. For example, Height 36 with
// titleUnit 20 gives 36*20/18 = 40 px.
constexpr int kTitleTreeUnit = 18;
constexpr int kTextMargin = 2;
const TColor kDataLineColor = clSilver;
const TColor kFixedLineColor = clBtnShadow;

// Text is always centred vertically. taLeftJustify and any other value fall through to left
// alignment.
Qt::Alignment ToQtAlignment(TAlignment a) {
  switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case taLeftJustify: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Empty text draws nothing and leaves the painter's font and pen unchanged. Text is a single line,
// inset by kTextMargin on each side.
void DrawText(QPainter& p, const QRect& cell, const TFont& font, const QColor& color, TAlignment alignment,
              const AnsiString& text) {
  if (text.empty()) return;
  p.setFont(ToQFont(font));
  p.setPen(color);
  p.drawText(cell.adjusted(kTextMargin, 0, -kTextMargin, 0), static_cast<int>(ToQtAlignment(alignment)) | Qt::TextSingleLine,
             AnsiToQString(text));
}

// A cell of the fixed area: its colour, with a raised edge unless the grid is flat.
void DrawFixedCell(QPainter& p, const QRect& r, TColor color, bool raised) {
  p.fillRect(r, ToQColor(color));
  // Cells under 2 px wide or high get only the fill. Otherwise a highlight on the top and left
  // edges and a shadow on the bottom and right edges give the raised look.
  if (!raised || r.width() < 2 || r.height() < 2) return;
  p.setPen(ToQColor(clBtnHighlight));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(ToQColor(clBtnShadow));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

void DrawCheckBox(QPainter& p, const QRect& cell, TCheckBoxState state) {
  // The box is at most 13 px, and 2 px smaller than the cell each way. For example, a 40x10 cell
  // gives 8. Below 5 nothing is drawn.
  const int size = std::min({13, cell.width() - 2, cell.height() - 2});
  if (size < 5) return;
  QRect box(0, 0, size, size);
  box.moveCenter(cell.center());
  p.fillRect(box, ToQColor(state == cbGrayed ? clBtnFace : clWindow));
  p.setPen(ToQColor(clBtnShadow));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  if (state == cbUnchecked) return;
  p.setPen(QPen(ToQColor(state == cbGrayed ? clGrayText : clWindowText), 2));
  // The tick is inset 3 px. For size 13, w = 7, so the points are (l, t+3), (l+2, t+6) and (l+7,
  // t).
  const int l = box.left() + 3, t = box.top() + 3, w = size - 6;
  QPolygon tick;
  tick << QPoint(l, t + w / 2) << QPoint(l + w / 3, t + w - 1) << QPoint(l + w, t);
  p.drawPolyline(tick);
}

// The indicator's mark for the current record: a triangle while browsing, an I-beam while
// editing, a star while inserting.
void DrawIndicatorMark(QPainter& p, const QRect& cell, TDataSetState state) {
  const QPoint c = cell.center();
  p.setPen(ToQColor(clWindowText));
  p.setBrush(ToQColor(clWindowText));
  if (state == dsEdit) {
    p.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
    p.drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
    p.drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
  } else if (state == dsInsert) {
    p.drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
    p.drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
    p.drawLine(c.x() - 2, c.y() - 2, c.x() + 2, c.y() + 2);
    p.drawLine(c.x() - 2, c.y() + 2, c.x() + 2, c.y() - 2);
  } else {
    QPolygon tri;
    tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4) << QPoint(c.x() + 2, c.y());
    p.drawPolygon(tri);
  }
  // Clears the brush so later rectangles, such as the check box and focus frames, stay hollow.
  p.setBrush(Qt::NoBrush);
}

}  // namespace

// Rows first, then footers, then titles. Each part clips itself, and titles painted last lie over
// whatever is beneath the top band.
void TDBGridXView::RenderFrame(QPainter& p, const Metrics& m) {
  p.fillRect(viewport()->rect(), ToQColor(grid_.Color));
  const std::vector<ColumnBox> boxes = ColumnBoxes(m);
  PaintRows(p, m, boxes);
  PaintFooters(p, m, boxes);
  PaintTitles(p, m, boxes);
}

void TDBGridXView::PaintTitles(QPainter& p, const Metrics& m, const std::vector<ColumnBox>& boxes) {
  // A title height of 0 means no title band.
  if (m.titleH == 0) return;
  const bool raised = grid_.OptionsX.Contains(dgxFixed3D) && !grid_.Flat;
  const QColor line = ToQColor(kFixedLineColor);
  const int width = viewport()->width();
  p.fillRect(QRect(0, 0, width, m.titleH), ToQColor(grid_.FixedColor));
  if (m.indicatorW > 0) {
    // The cell stops short of the vertical line at indicatorW - 1 and of the bottom line at titleH
    // - 1.
    DrawFixedCell(p, QRect(0, 0, m.indicatorW - m.lineW, m.titleH - 1), grid_.FixedColor, raised);
    p.setPen(line);
    if (m.lineW) p.drawLine(m.indicatorW - 1, 0, m.indicatorW - 1, m.titleH - 1);
    p.drawLine(0, m.titleH - 1, m.indicatorW - 1, m.titleH - 1);
  }

  // The clip keeps captions of columns scrolled left of dataLeft off the indicator.
  p.save();
  p.setClipRect(QRect(m.dataLeft, 0, std::max(0, width - m.dataLeft), m.titleH));
  // Each caption: its span (left edge to the end of its last column's line), its rows, text.
  struct Caption {
    const THeadTreeNode* node;
    const TColumnX* column;  // the leaf's column; nullptr for a group
    int left, right, top, height;
  };
  std::vector<Caption> captions;
  for (const ColumnBox& b : boxes) {
    // The right edge includes the column's line, so adjacent captions share borders.
    const int right = b.x + b.width + m.lineW;
    THeadTreeNode* leaf = grid_.UseMultiTitle ? grid_.TitleLeaf(b.index) : nullptr;
    if (!leaf) {
      captions.push_back({nullptr, b.column, b.x, right, 0, m.titleH});
      continue;
    }
    std::vector<const THeadTreeNode*> path;  // from the top level down to the leaf
    // Walks up through Parent and stops below the root, inserting at the front so the top level
    // comes first.
    for (const THeadTreeNode* n = leaf; n && n->Parent; n = n->Parent) path.insert(path.begin(), n);
    int y = 0;
    for (const THeadTreeNode* n : path) {
      const int h = n->Height * m.titleUnit / kTitleTreeUnit;
      auto same = [n](const Caption& c) { return c.node == n; };
      auto it = std::find_if(captions.begin(), captions.end(), same);
      if (it != captions.end()) {
        // A group already recorded from an earlier column gets its right edge moved to this
        // column's right.
        it->right = right;  // a group caption spans its neighbouring columns
      } else {
        // Only the leaf keeps its column, for the column title's font and colour. Groups get
        // nullptr.
        captions.push_back({n, n == leaf ? b.column : nullptr, b.x, right, y, h});
      }
      y += h;
    }
  }
  for (const Caption& c : captions) {
    // For example, left 100, right 181 and lineW 1 give a width of 80, leaving the line column and
    // the bottom pixel row free.
    const QRect cell(c.left, c.top, c.right - c.left - m.lineW, c.height - 1);
    const TColor color = c.column ? c.column->Title().Color() : grid_.FixedColor;
    DrawFixedCell(p, cell, color, raised);
    if (c.column) {
      const TColumnTitleX& t = c.column->Title();
      DrawText(p, cell, t.Font(), ToQColor(t.Font().Color), t.Alignment(), c.node ? c.node->Text : t.Caption());
    } else {
      // Group captions are always centred in the grid's title font.
      DrawText(p, cell, grid_.TitleFont, ToQColor(grid_.TitleFont.Color), taCenter, c.node->Text);
    }
    p.setPen(line);
    if (m.lineW) p.drawLine(c.right - 1, c.top, c.right - 1, c.top + c.height - 1);
    p.drawLine(c.left, c.top + c.height - 1, c.right - 1, c.top + c.height - 1);
  }
  p.restore();
}

void TDBGridXView::PaintRows(QPainter& p, const Metrics& m, const std::vector<ColumnBox>& boxes) {
  TDataSet* ds = grid_.DataSet();
  // With no active data set, only the background from RenderFrame shows.
  if (!ds || !ds->Active()) return;
  const int top = grid_.TopRow();
  const int shown = ShownRows(m);
  const int footerTop = FooterTop(m);
  const int width = viewport()->width();
  const int current = ds->CurrentDisplayRow();
  const bool raised = grid_.OptionsX.Contains(dgxFixed3D) && !grid_.Flat;
  // Focus is shown with real focus or with dgAlwaysShowSelection. Highlighting it also needs
  // dgxHighlightFocus.
  const bool showFocus = hasFocus() || grid_.Options.Contains(dgAlwaysShowSelection);
  const bool highlightFocus = grid_.OptionsX.Contains(dgxHighlightFocus) && showFocus;
  const bool rowSelect = grid_.Options.Contains(dgRowSelect);
  const TDBGridXSelection& selection = grid_.Selection();
  const QColor dataLine = ToQColor(kDataLineColor);
  const QColor fixedLine = ToQColor(kFixedLineColor);

  p.save();
  // The clip stops at footerTop, so a partly visible last row cannot paint over the footers.
  p.setClipRect(QRect(0, m.dataTop, width, std::max(0, footerTop - m.dataTop)));
  for (int i = 0; i < shown; ++i) {
    const int row = top + i;
    const int y = m.dataTop + i * m.rowPitch;
    const int cellH = m.rowPitch - m.rowLineW;
    // Rows without a record get kNoBookmark and so can never show as selected.
    const TBookmark bookmark = ds->DisplayRowBookmark(row);
    // The peek lives to the end of this iteration, so every column value and handler read below
    // sees this row.
    TRecordPeek peek(*ds, row);

    if (m.indicatorW > 0) {
      const QRect cell(0, y, m.indicatorW - m.lineW, cellH);
      DrawFixedCell(p, cell, grid_.FixedColor, raised);
      if (row == current) DrawIndicatorMark(p, cell, ds->State());
      p.setPen(fixedLine);
      if (m.lineW) p.drawLine(m.indicatorW - 1, y, m.indicatorW - 1, y + m.rowPitch - 1);
      if (m.rowLineW) p.drawLine(0, y + cellH, m.indicatorW - 1, y + cellH);
    }

    p.save();
    // Each row's clip starts no higher than dataTop, no further left than dataLeft, and ends at
    // footerTop.
    p.setClipRect(QRect(m.dataLeft, std::max(y, m.dataTop), std::max(0, width - m.dataLeft),
                        std::min(m.rowPitch, footerTop - y)));
    for (const ColumnBox& b : boxes) {
      // Skips columns wholly left of dataLeft or starting past the right edge. For example, x 10,
      // width 40 and lineW 1 give 51, which is ≤ dataLeft 52, so the column is skipped.
      if (b.x + b.width + m.lineW <= m.dataLeft || b.x >= width) continue;
      TColumnX& column = *b.column;
      const QRect cell(b.x, y, b.width, cellH);
      // With dgRowSelect, every cell of the current row counts as current.
      const bool currentCell = row == current && (b.index == grid_.SelectedIndex() || rowSelect);
      const bool selected = bookmark != kNoBookmark && selection.IsCellSelected(b.index, bookmark);
      const bool highlight = selected || (currentCell && highlightFocus);

      TGridDrawState state;
      if (highlight) state.Include(TGridDrawStateItem::gdSelected);
      // gdFocused needs real focus; dgAlwaysShowSelection alone does not set it.
      if (currentCell && hasFocus()) state.Include(TGridDrawStateItem::gdFocused);
      TFont font = column.Font();
      TColCellParamsX params;
      params.Row = row;
      params.DataCol = b.index;
      params.State = state;
      params.Font = &font;
      params.Background = column.Color();
      params.Alignment = column.Alignment();
      params.ImageIndex = column.ImageIndex();
      params.Text = column.DisplayText();
      params.CheckBoxValue = column.CheckboxState();
      TColor background = column.Color();
      // The grid handler may change font, background and state. The column handler then sees that
      // font through params.Font.
      if (grid_.OnGetCellParams) grid_.OnGetCellParams(grid_, column, font, background, state);
      if (column.OnGetCellParams) column.OnGetCellParams(column, false, params);
      params.Background = background;
      // A column handler that clears params.Font falls back to the local font.
      const TFont& cellFont = params.Font ? *params.Font : font;

      QColor fill = ToQColor(params.Background);
      QColor ink = ToQColor(cellFont.Color);
      // Highlight colours override whatever the handlers chose.
      if (highlight) {
        fill = ToQColor(clHighlight);
        ink = ToQColor(clHighlightText);
      }
      p.fillRect(cell, fill);
      if (column.Checkboxes()) DrawCheckBox(p, cell, params.CheckBoxValue);
      else DrawText(p, cell, cellFont, ink, params.Alignment, params.Text);
      // The dotted frame marks only an unhighlighted focused cell.
      if (currentCell && hasFocus() && !highlight) {
        p.setPen(QPen(ToQColor(clWindowText), 1, Qt::DotLine));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
      }
      p.setPen(dataLine);
      // The vertical line sits in the lineW column after the cell. The horizontal line lies in the
      // rowLineW row below it and reaches across that line column.
      if (m.lineW) p.drawLine(b.x + b.width, y, b.x + b.width, y + m.rowPitch - 1);
      if (m.rowLineW) p.drawLine(b.x, y + cellH, b.x + b.width + m.lineW - 1, y + cellH);
    }
    p.restore();
  }
  p.restore();
}

void TDBGridXView::PaintFooters(QPainter& p, const Metrics& m, const std::vector<ColumnBox>& boxes) {
  // No footer rows means nothing is drawn, not even the separator.
  if (grid_.FooterRowCount <= 0) return;
  TDataSet* ds = grid_.DataSet();
  // Footers are drawn with an inactive data set too, but with empty text.
  const bool active = ds && ds->Active();
  const int footerTop = FooterTop(m);
  const int width = viewport()->width();
  const bool raised = grid_.OptionsX.Contains(dgxFixed3D) && !grid_.Flat;
  const QColor dataLine = ToQColor(kDataLineColor);
  const QColor fixedLine = ToQColor(kFixedLineColor);

  p.fillRect(QRect(0, footerTop, width, m.footerH), ToQColor(grid_.FooterColor));
  for (int f = 0; f < grid_.FooterRowCount; ++f) {
    // Footer row f starts at footerTop + f * footerPitch.
    const int y = footerTop + f * m.footerPitch;
    const int cellH = m.footerPitch - m.rowLineW;
    if (m.indicatorW > 0) {
      DrawFixedCell(p, QRect(0, y, m.indicatorW - m.lineW, cellH), grid_.FixedColor, raised);
      p.setPen(fixedLine);
      if (m.lineW) p.drawLine(m.indicatorW - 1, y, m.indicatorW - 1, y + m.footerPitch - 1);
      if (m.rowLineW) p.drawLine(0, y + cellH, m.indicatorW - 1, y + cellH);
    }
    p.save();
    p.setClipRect(QRect(m.dataLeft, y, std::max(0, width - m.dataLeft), m.footerPitch));
    for (const ColumnBox& b : boxes) {
      if (b.x + b.width + m.lineW <= m.dataLeft || b.x >= width) continue;
      TColumnX& column = *b.column;
      const TColumnFooterX& footer = column.FooterForRow(f);
      TFont font = footer.Font();
      TColor background = footer.Color();
      TAlignment alignment = footer.Alignment();
      // The grid supplies the text only when active; the handler may still replace it.
      AnsiString text = active ? grid_.GridFooterText(f, column) : AnsiString();
      if (grid_.OnGetFooterParams) {
        grid_.OnGetFooterParams(grid_, b.index, f, column, font, background, alignment, TGridDrawState{}, text);
      }
      const QRect cell(b.x, y, b.width, cellH);
      p.fillRect(cell, ToQColor(background));
      DrawText(p, cell, font, ToQColor(font.Color), alignment, text);
      p.setPen(dataLine);
      if (m.lineW) p.drawLine(b.x + b.width, y, b.x + b.width, y + m.footerPitch - 1);
      if (m.rowLineW) p.drawLine(b.x, y + cellH, b.x + b.width + m.lineW - 1, y + cellH);
    }
    p.restore();
  }
  // The footers stand apart from the rows above them.
  p.setPen(fixedLine);
  // Drawn last, so it covers the top pixel row of the first footer row.
  p.drawLine(0, footerTop, width - 1, footerTop);
}
