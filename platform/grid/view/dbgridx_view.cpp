/*
 * Turns a grid model and its data set into a scroll-area widget. Measure derives pixel metrics
 * from the grid's options and fonts, and ColumnBoxes lays the visible columns out left to right,
 * shifted by the horizontal offset hOffset_. The row, rectangle and hit helpers build on those
 * two. The grid calls back through GridLayoutChanged, GridDataChanged and GridScrolled; each of
 * these refreshes the scroll bars around EnsureCurrentVisible, lets the cell editor follow and
 * asks for a repaint. Scroll bar moves come back through scrollContentsBy into TopRow and
 * hOffset_. Each frame is rendered into a pixmap and kept, so a paint while controls are disabled,
 * or a paint that throws, redraws the previous frame instead of reading records.
 */
#include "platform/grid/view/dbgridx_view.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "platform/grid/view/find_dialog.h"
#include "platform/grid/view/grid_keys.h"
#include "platform/grid/view/view_errors.h"
#include "platform/grid/view/view_style.h"

namespace {
// Width of the indicator cell alone; Measure adds the column line width to it when dgColLines is
// set, giving 12.
constexpr int kIndicatorWidth = 11;
// TitleRect scales a leaf's Height by titleUnit / kTitleTreeUnit: with a title unit of 24, a leaf
// Height of 36 becomes 36 * 24 / 18 = 48 pixels, less 1 for the line.
constexpr int kTitleTreeUnit = 18;  // the model's title tree counts heights in these
constexpr int kResizeGrip = 2;      // pixels either side of a title's right edge
}  // namespace

// The view registers itself as the grid's notify target before running the first layout pass. That
// pass goes through GuardedCall, like every entry from Qt in these files.
TDBGridXView::TDBGridXView(TCustomDBGridX& grid, QWidget* parent) : QAbstractScrollArea(parent), grid_(grid) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // Tracking moves without a button pressed lets mouseMoveEvent switch to the split cursor over a
  // title's resize edge.
  viewport()->setMouseTracking(true);
  // paintEvent covers every pixel itself, either with a frame or with the grid colour, so Qt need
  // not clear the background first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid_.SetPixelsPerInch(logicalDpiX());
  grid_.SetViewNotify(this);
  GuardedCall<WarnUnshownException>([this] { GridLayoutChanged(); });
}

// Unregistering stops the grid from calling back into a destroyed view.
TDBGridXView::~TDBGridXView() { grid_.SetViewNotify(nullptr); }

TDBGridXFindDialog& TDBGridXView::FindDialog() {
  // Built on first use as a child of this widget, so Qt deletes it along with the view.
  if (!findDialog_) findDialog_ = new TDBGridXFindDialog(grid_, this);
  return *findDialog_;
}

void TDBGridXView::ShowFindDialog() {
  TDBGridXFindDialog& d = FindDialog();
  d.show();
  d.raise();
  d.activateWindow();
}

// ---- geometry --------------------------------------------------------------------------

TDBGridXView::Metrics TDBGridXView::Measure() const {
  // Worked example: a grid font 13 pixels high with dgRowLines gives rowPitch 13 + 3 + 1 = 17. A
  // viewport 300 high with an 18-pixel title and no footers leaves 282 pixels, which holds 16 full
  // rows.
  Metrics m;
  const TDBGridOptions& o = grid_.Options;
  m.lineW = o.Contains(dgColLines) ? 1 : 0;
  m.rowLineW = o.Contains(dgRowLines) ? 1 : 0;
  // With column lines the indicator takes 11 + 1 = 12 pixels; without dgIndicator it takes none,
  // and the data starts at x = 0.
  m.indicatorW = o.Contains(dgIndicator) ? kIndicatorWidth + m.lineW : 0;
  m.dataLeft = m.indicatorW;
  m.rowPitch = QFontMetrics(ToQFont(grid_.Font), viewport()).height() + 3 + m.rowLineW;
  if (o.Contains(dgTitles)) {
    const int textH = QFontMetrics(ToQFont(grid_.TitleFont), viewport()).height();
    if (grid_.UseMultiTitle) {
      // Each level of the title tree is at least 18 pixels high and grows with the title font: a
      // 16-pixel text height gives 21.
      m.titleUnit = std::max(kTitleTreeUnit, textH + 5);
      m.titleH = grid_.TitleTree().Depth() * m.titleUnit;
    } else {
      // A single title row: the text, 4 pixels of padding and its 1-pixel bottom line.
      m.titleH = textH + 4 + 1;
    }
  }
  if (grid_.FooterRowCount > 0) {
    m.footerPitch = QFontMetrics(ToQFont(grid_.FooterFont), viewport()).height() + 3 + m.rowLineW;
    m.footerH = grid_.FooterRowCount * m.footerPitch;
  }
  m.dataTop = m.titleH;
  const int avail = viewport()->height() - m.titleH - m.footerH;
  // The floor of 1 keeps paging and MaxTopRow working even when the viewport is shorter than one
  // row.
  m.fullRows = std::max(1, avail / m.rowPitch);
  return m;
}

std::vector<TDBGridXView::ColumnBox> TDBGridXView::ColumnBoxes(const Metrics& m) const {
  std::vector<ColumnBox> boxes;
  // Columns start after the indicator, shifted left by hOffset_. Boxes are not clipped: a box may
  // start left of dataLeft (under the indicator) or end past the right edge.
  int x = m.dataLeft - hOffset_;
  for (TColumnX* c : grid_.VisibleColumnList()) {
    boxes.push_back({c, c->Index(), x, c->Width()});
    // Each column's own line follows it. Widths 50 and 80 with lines, at dataLeft 12 and offset 0,
    // give x = 12 and x = 63.
    x += c->Width() + m.lineW;
  }
  return boxes;
}

int TDBGridXView::ColumnsWidth(const Metrics& m) const {
  int w = 0;
  for (TColumnX* c : grid_.VisibleColumnList()) w += c->Width() + m.lineW;
  return w;
}

int TDBGridXView::FitClientWidth() const {
  const Metrics m = Measure();
  // Example: a viewport 400 wide with a 12-pixel indicator and 5 visible columns with lines gives
  // 400 - 12 - 5 = 383.
  return viewport()->width() - m.indicatorW - grid_.VisibleColumnList().Count() * m.lineW;
}

int TDBGridXView::MaxTopRow(const Metrics& m) const {
  TDataSet* ds = grid_.DataSet();
  const int count = ds ? ds->DisplayRowCount() : 0;
  // With no data set the row count is 0, so this is 0. For 100 rows and 16 full rows it is 84,
  // which puts the last record on the bottom full row.
  return std::max(0, count - m.fullRows);
}

int TDBGridXView::ShownRows(const Metrics& m) const {
  TDataSet* ds = grid_.DataSet();
  const int count = ds ? ds->DisplayRowCount() : 0;
  const int avail = std::max(0, viewport()->height() - m.titleH - m.footerH);
  // Rounding up counts a row that is only partly visible: 282 pixels at pitch 17 give 17 rows.
  const int fit = (avail + m.rowPitch - 1) / m.rowPitch;  // the last one may show in part
  // Limited to the rows that remain after TopRow: with 5 records left, only 5 are shown.
  return std::clamp(count - grid_.TopRow(), 0, fit);
}

int TDBGridXView::FooterTop(const Metrics& m) const {
  const int avail = std::max(0, viewport()->height() - m.titleH - m.footerH);
  // The footers sit directly below the last shown row, and never lower than the bottom of the data
  // area. With few records they therefore float up under the data.
  return m.dataTop + std::min(ShownRows(m) * m.rowPitch, avail);
}

int TDBGridXView::VisibleRowCount() const { return Measure().fullRows; }

QRect TDBGridXView::CellRect(int displayRow, int columnIndex) const {
  const Metrics m = Measure();
  const int top = grid_.TopRow();
  // A row outside the shown range, or a column that is not visible, gives an empty rectangle.
  // PlaceEditor treats that as "scrolled away".
  if (displayRow < top || displayRow >= top + ShownRows(m)) return {};
  for (const ColumnBox& b : ColumnBoxes(m)) {
    if (b.index == columnIndex) {
      // The height leaves out the row line below the cell.
      return QRect(b.x, m.dataTop + (displayRow - top) * m.rowPitch, b.width, m.rowPitch - m.rowLineW);
    }
  }
  return {};
}

QRect TDBGridXView::TitleRect(int columnIndex) const {
  const Metrics m = Measure();
  if (m.titleH == 0) return {};
  for (const ColumnBox& b : ColumnBoxes(m)) {
    if (b.index != columnIndex) continue;
    // Without a title tree, the leaf is the whole title less its bottom line.
    int h = m.titleH - 1;
    if (grid_.UseMultiTitle) {
      // The leaf hangs from the title's bottom line; the levels above it belong to group nodes
      // that span this column.
      if (THeadTreeNode* leaf = grid_.TitleLeaf(columnIndex)) h = leaf->Height * m.titleUnit / kTitleTreeUnit - 1;
    }
    // Example: titleH 54 and a leaf 35 high give top = 54 - 1 - 35 = 18.
    return QRect(b.x, m.titleH - 1 - h, b.width, h);
  }
  return {};
}

TDBGridXView::Hit TDBGridXView::HitTest(QPoint p) const {
  Hit hit;
  const Metrics m = Measure();
  const std::vector<ColumnBox> boxes = ColumnBoxes(m);
  // A column's hit area includes its trailing line. Any x left of dataLeft counts as no column,
  // even where scrolled columns lie underneath the indicator.
  auto columnAt = [&](int x) {
    if (x < m.dataLeft) return -1;
    for (const ColumnBox& b : boxes) {
      if (x >= b.x && x < b.x + b.width + m.lineW) return b.index;
    }
    return -1;
  };
  // The bands are tested top to bottom: titles first, then footers, then data rows.
  if (p.y() < m.titleH) {
    if (p.x() < m.indicatorW) {
      hit.kind = Hit::Corner;
      return hit;
    }
    if (grid_.Options.Contains(dgColumnResize)) {
      // The loop does not stop at the first match, so when two edges are within the grip the later
      // column wins. Edges scrolled under the indicator are skipped.
      for (const ColumnBox& b : boxes) {
        const int edge = b.x + b.width;
        if (edge >= m.dataLeft && std::abs(p.x() - edge) <= kResizeGrip) {
          hit.kind = Hit::ResizeEdge;
          hit.columnIndex = b.index;
        }
      }
      if (hit.kind == Hit::ResizeEdge) return hit;
    }
    hit.columnIndex = columnAt(p.x());
    if (hit.columnIndex < 0) return hit;
    hit.kind = Hit::Title;
    if (grid_.UseMultiTitle) {
      const QRect leaf = TitleRect(hit.columnIndex);
      // A point above the leaf rectangle lies in a group node, not in this column's own title.
      if (p.y() < leaf.top()) hit.kind = Hit::TitleGroup;
    }
    return hit;
  }
  const int footerTop = FooterTop(m);
  // Below the footer top, only the footer band is a hit; empty space under the footers stays None.
  if (p.y() >= footerTop) {
    if (p.y() < footerTop + m.footerH) {
      hit.kind = Hit::Footer;
      hit.columnIndex = columnAt(p.x());
    }
    return hit;
  }
  // Integer division picks the row: y = 50 with dataTop 18 and pitch 17 is TopRow + 1.
  const int row = grid_.TopRow() + (p.y() - m.dataTop) / m.rowPitch;
  // Empty space between the last shown row and the footers hits nothing and carries no row.
  if (row >= grid_.TopRow() + ShownRows(m)) return hit;
  hit.row = row;
  if (p.x() < m.indicatorW) {
    hit.kind = Hit::Indicator;
    return hit;
  }
  hit.columnIndex = columnAt(p.x());
  if (hit.columnIndex >= 0) hit.kind = Hit::Cell;
  return hit;
}

// ---- following the data set ------------------------------------------------------------

bool TDBGridXView::ControlsDisabled() const {
  // Having no data set counts as not disabled.
  TDataSet* ds = grid_.DataSet();
  return ds && ds->ControlsDisabled();
}

bool TDBGridXView::DataSetQuiet() const {
  TDataSet* ds = grid_.DataSet();
  // When this is true, layout passes skip EnsureCurrentVisible, because it would read the current
  // row.
  return !ds || !ds->Active() || ds->ControlsDisabled();
}

void TDBGridXView::Refit() {
  // lastFitWidth_ holds the width last shared out, or -1 while fitting is off.
  if (!grid_.AutoFitColWidths) {
    lastFitWidth_ = -1;
    return;
  }
  const int width = FitClientWidth();
  // A width of zero or less (a very narrow viewport) leaves the column widths as they are.
  if (width > 0) grid_.FitColumnWidths(width);
  lastFitWidth_ = width;
}

void TDBGridXView::SetTop(int row) {
  const Metrics m = Measure();
  // Clamping keeps scrolling from leaving blank rows under the last record: a request for 90 with
  // a maximum of 84 sets 84.
  grid_.SetTopRow(std::clamp(row, 0, MaxTopRow(m)));
}

void TDBGridXView::UpdateScrollBars() {
  const Metrics m = Measure();
  // While this flag is set, scrollContentsBy ignores the setValue calls below. Otherwise each call
  // would write TopRow and hOffset_ back in the middle of this update.
  syncingScrollBars_ = true;
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, MaxTopRow(m));
  v->setPageStep(m.fullRows);
  v->setSingleStep(1);
  v->setValue(grid_.TopRow());

  // Fitted columns always fill the width, so they never need a horizontal bar.
  const Qt::ScrollBarPolicy policy = grid_.AutoFitColWidths ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
  const int room = std::max(0, viewport()->width() - m.dataLeft);
  // Example: columns 600 wide with 388 pixels of room give a maximum offset of 212.
  const int maxOffset = grid_.AutoFitColWidths ? 0 : std::max(0, ColumnsWidth(m) - room);
  // A resize or narrower columns can shrink the range, so the kept offset is clamped into it.
  hOffset_ = std::clamp(hOffset_, 0, maxOffset);
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, maxOffset);
  h->setPageStep(std::max(1, room));
  h->setSingleStep(16);
  h->setValue(hOffset_);
  syncingScrollBars_ = false;
}

void TDBGridXView::EnsureCurrentVisible() {
  TDataSet* ds = grid_.DataSet();
  if (!ds || !ds->Active()) return;
  const Metrics m = Measure();
  // A negative current row means there is no current record; only the column is then brought into
  // view.
  const int current = ds->CurrentDisplayRow();
  int top = grid_.TopRow();
  if (current >= 0) {
    // The view scrolls the least distance needed. With top 10, 16 full rows and current row 30,
    // top becomes 15 and the current row sits on the last full row.
    if (current < top) top = current;
    else if (current >= top + m.fullRows) top = current - m.fullRows + 1;
  }
  SetTop(top);
  // The current column: scrolled into view from whichever side it is hidden on.
  for (const ColumnBox& b : ColumnBoxes(m)) {
    if (b.index != grid_.SelectedIndex()) continue;
    const int right = viewport()->width();
    if (b.x < m.dataLeft) hOffset_ -= m.dataLeft - b.x;
    else if (b.x + b.width > right) hOffset_ += std::min(b.x + b.width - right, b.x - m.dataLeft);
    hOffset_ = std::max(0, hOffset_);
  }
}

// Order matters: fit the widths, set the ranges from the new metrics, scroll to the current cell,
// then set the ranges again, since TopRow and hOffset_ may have moved. Only then does the editor
// follow its cell.
void TDBGridXView::GridLayoutChanged() {
  grid_.SetPixelsPerInch(logicalDpiX());
  Refit();
  UpdateScrollBars();
  if (!DataSetQuiet()) EnsureCurrentVisible();
  UpdateScrollBars();
  EditorFollow();
  viewport()->update();
}

void TDBGridXView::GridDataChanged() {
  // While controls are disabled nothing is read; the cached frame stays until a later
  // notification.
  if (ControlsDisabled()) return;
  UpdateScrollBars();
  EnsureCurrentVisible();
  UpdateScrollBars();
  EditorFollow();
  viewport()->update();
}

void TDBGridXView::GridScrolled() {
  if (ControlsDisabled()) return;
  EnsureCurrentVisible();
  UpdateScrollBars();
  EditorFollow();
  viewport()->update();
}

void TDBGridXView::scrollContentsBy(int, int) {
  if (syncingScrollBars_) return;
  GuardedCall<WarnUnshownException>([this] {
    // Here the scroll bar values are the source: they become TopRow and hOffset_. The editor then
    // moves with its cell, or hides once scrolled out.
    grid_.SetTopRow(verticalScrollBar()->value());
    hOffset_ = horizontalScrollBar()->value();
    PlaceEditor();
    viewport()->update();
  });
}

// ---- Qt events -------------------------------------------------------------------------

bool TDBGridXView::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // With dgTabs, Tab reaches the grid before Qt's focus chain takes it. If HandleKey ignores the
    // key (past the first or last cell), focus moves on: forward for Tab, backward for Backtab or
    // Shift+Tab.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && grid_.Options.Contains(dgTabs)) {
      keyPressEvent(k);
      if (k->isAccepted()) return true;
      return QWidget::focusNextPrevChild(k->key() == Qt::Key_Tab && !k->modifiers().testFlag(Qt::ShiftModifier));
    }
  } else if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Keys that map to a grid command are claimed here, so window shortcuts do not take them. They
    // then arrive as a KeyPress for HandleCommandKey.
    if (GridKeyCommand(k->key(), k->modifiers()) != TGridKeyCommand::None) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void TDBGridXView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  if (ControlsDisabled()) {
    // Nothing may be read from the data set now: show the last frame as it was.
    p.fillRect(viewport()->rect(), ToQColor(grid_.Color));
    if (!lastFrame_.isNull()) p.drawPixmap(0, 0, lastFrame_);
    return;
  }
  try {
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels, while RenderFrame keeps drawing in logical
    // coordinates.
    QPixmap frame(viewport()->size() * ratio);
    frame.setDevicePixelRatio(ratio);
    {
      // The painter is scoped so it ends before the pixmap is cached and drawn.
      QPainter fp(&frame);
      RenderFrame(fp, Measure());
    }
    ++framesRendered_;
    lastFrame_ = frame;
    p.drawPixmap(0, 0, frame);
    // A successful frame re-arms the single error report.
    paintFailed_ = false;
  } catch (...) {
    // A value that cannot be shown: keep the last frame, and report the error once, after
    // the paint (a modal box inside a paint would ask for more paints).
    p.fillRect(viewport()->rect(), ToQColor(grid_.Color));
    if (!lastFrame_.isNull()) p.drawPixmap(0, 0, lastFrame_);
    if (!paintFailed_) {
      paintFailed_ = true;
      // The exception is captured and rethrown in a zero-delay timer after this paint returns,
      // where GuardedCall reports it.
      QTimer::singleShot(0, this, [error = std::current_exception()] {
        GuardedCall<WarnUnshownException>([&] { std::rethrow_exception(error); });
      });
    }
  }
}

void TDBGridXView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  GuardedCall<WarnUnshownException>([this] {
    // Same sequence as GridLayoutChanged, but only PlaceEditor: a resize changes neither the
    // record nor the column, so the editor just moves.
    grid_.SetPixelsPerInch(logicalDpiX());
    Refit();
    UpdateScrollBars();
    if (!DataSetQuiet()) EnsureCurrentVisible();
    UpdateScrollBars();
    PlaceEditor();
  });
}

void TDBGridXView::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  // Showing the widget gives the first layout with the real viewport size.
  GuardedCall<WarnUnshownException>([this] { GridLayoutChanged(); });
}

void TDBGridXView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  // A style or font change alters the metrics that Measure derives.
  if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
    GuardedCall<WarnUnshownException>([this] { GridLayoutChanged(); });
  }
}

void TDBGridXView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();
}

void TDBGridXView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  // Losing focus ends the incremental search, so its text does not carry over to the next visit.
  EndIncSearch();
  viewport()->update();
}
