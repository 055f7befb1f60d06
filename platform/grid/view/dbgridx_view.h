#pragma once
// TDBGridXView: the Qt widget that draws a TCustomDBGridX and turns the user's clicks and
// keys into calls on it and on its data set.
//
// Drawing asks the data set only for the rows on screen (read through record peeks, nothing
// moves), so a million rows cost no more than twenty. While the data set's controls are
// disabled the view reads nothing from it: a paint Qt asks for shows the last frame drawn.
//
// Layout, in the viewport's pixels, left to right: the indicator column (dgIndicator, 11
// pixels) and its line, then each visible column's Width and its line (dgColLines: one
// pixel after every cell). Top to bottom: the title (dgTitles; one row, or with UseMultiTitle
// the levels of the title tree, each node as high as its Height), the data rows (each the
// grid font's height plus 3, plus a row line with dgRowLines), then FooterRowCount footer
// rows right after the last row shown.
//
// Scrolling: the vertical scroll bar and the mouse wheel move the first row shown (the
// grid's TopRow) and leave the current record where it is; clicks and keys move the current
// record, and the view then scrolls only as far as it takes to show it.
//
// Editing (dgEditing): F2, Enter, a double click or typing opens an editor over the current
// cell of a column that can be modified (check-box and key pick list columns excepted);
// Enter posts the record, Esc cancels the edit, a move (arrows, Tab, page keys) keeps the
// value and posts through the move, leaving the grid keeps the value without posting.
//
// The grid model must outlive its view.

#include <QAbstractScrollArea>
#include <QPixmap>

#include <vector>

#include "platform/grid/dbgridx.h"

class QLineEdit;
class QMenu;
class TDBGridXFindDialog;

class TDBGridXView : public QAbstractScrollArea, private TGridViewNotify {
 public:
  explicit TDBGridXView(TCustomDBGridX& grid, QWidget* parent = nullptr);
  ~TDBGridXView() override;

  TCustomDBGridX& Grid() const { return grid_; }

  // The grid's context menu, opened at the mouse by a right click anywhere in the grid (not
  // owned; nullptr: none).
  void SetPopupMenu(QMenu* menu) { popup_ = menu; }
  QMenu* PopupMenu() const { return popup_; }

  // The grid's find dialog (made on first use) and showing it, as Ctrl+F does.
  TDBGridXFindDialog& FindDialog();
  void ShowFindDialog();

  // ---- geometry (viewport coordinates) ----
  // The width AutoFitColWidths shares out: the viewport's width less the indicator column
  // with its line and one line per visible column.
  int FitClientWidth() const;
  // The rectangle of a data cell (display row, index into Columns) and of a column's title
  // leaf; empty when not shown.
  QRect CellRect(int displayRow, int columnIndex) const;
  QRect TitleRect(int columnIndex) const;
  // Rows that fit whole between the title and the footers (at least 1).
  int VisibleRowCount() const;

  // The incremental search (dgxIncSearch): whether it is running, and what was typed.
  bool IncSearchActive() const { return !incText_.empty(); }
  const AnsiString& IncSearchText() const { return incText_; }

  // The cell editor, while it is open (else nullptr).
  QLineEdit* CellEditor() const;

  // Frames drawn from the data set so far (a frame shown again from the cache does not count).
  int FramesRendered() const { return framesRendered_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // TGridViewNotify
  void GridLayoutChanged() override;
  void GridDataChanged() override;
  void GridScrolled() override;

  // ---- geometry ----
  struct ColumnBox {
    TColumnX* column;
    int index;  // into Columns
    int x;      // left edge of the cell in the viewport
    int width;  // the cell, without its line
  };
  struct Metrics {
    int lineW = 0;        // column line width
    int rowLineW = 0;     // row line width
    int indicatorW = 0;   // the indicator cell with its line
    int titleH = 0;       // the whole title with its bottom line
    int titleUnit = 18;   // pixels of one title tree height unit (18)
    int rowPitch = 1;     // a data row with its line
    int footerPitch = 1;  // a footer row with its line
    int footerH = 0;
    int dataTop = 0;
    int dataLeft = 0;     // where the scrolled columns start
    int fullRows = 1;
  };
  Metrics Measure() const;
  std::vector<ColumnBox> ColumnBoxes(const Metrics& m) const;
  int ColumnsWidth(const Metrics& m) const;  // all visible columns with their lines
  int MaxTopRow(const Metrics& m) const;
  // The data rows drawn (from TopRow) and the footers' top edge.
  int ShownRows(const Metrics& m) const;
  int FooterTop(const Metrics& m) const;

  struct Hit {
    enum Kind { None, Corner, Title, TitleGroup, ResizeEdge, Indicator, Cell, Footer } kind = None;
    int row = -1;          // display row (Indicator, Cell)
    int columnIndex = -1;  // into Columns (Title, ResizeEdge, Cell, Footer)
  };
  Hit HitTest(QPoint p) const;

  // ---- following the data set ----
  bool DataSetQuiet() const;      // no data set, closed, or its controls disabled
  bool ControlsDisabled() const;  // the data set's controls are disabled
  void Refit();
  void UpdateScrollBars();
  void EnsureCurrentVisible();
  void SetTop(int row);

  // ---- painting (dbgridx_view_paint.cpp) ----
  void RenderFrame(QPainter& p, const Metrics& m);
  void PaintTitles(QPainter& p, const Metrics& m, const std::vector<ColumnBox>& boxes);
  void PaintRows(QPainter& p, const Metrics& m, const std::vector<ColumnBox>& boxes);
  void PaintFooters(QPainter& p, const Metrics& m, const std::vector<ColumnBox>& boxes);

  // ---- input (dbgridx_view_input.cpp) ----
  void HandleKey(QKeyEvent* e);
  bool HandleCommandKey(QKeyEvent* e);
  // Gives false for a Tab that leaves the grid (past its last cell, or before its first).
  bool HandleMove(int key, Qt::KeyboardModifiers mods);
  void StartResize(int columnIndex, int x);
  void Resize(int x);
  void DeleteCurrentRecord();
  void MoveToRow(int displayRow);
  void MoveToColumn(int visiblePosition);
  int CurrentVisiblePosition() const;
  void AfterMove(bool extend);
  void SelectRecordRange(TBookmark from, TBookmark to);
  void IncSearchType(const AnsiString& more);
  void EndIncSearch() { incText_.clear(); }

  // ---- the cell editor (dbgridx_view_editor.cpp) ----
  bool CanEditCurrentCell() const;
  // Opens the editor on the current cell, with the field's text or the given text.
  void OpenEditor(const QString* typed);
  void PlaceEditor();
  // Writes the editor's text to the field (starting an edit); with post, posts the record.
  void CommitEditor(bool post);
  void CloseEditor();
  // After the data set or the layout changed: the editor follows its cell or closes.
  void EditorFollow();

  TCustomDBGridX& grid_;
  QMenu* popup_ = nullptr;
  TDBGridXFindDialog* findDialog_ = nullptr;  // a child of this widget
  QPixmap lastFrame_;
  int framesRendered_ = 0;
  bool paintFailed_ = false;  // the last paint raised; its error has been reported
  int hOffset_ = 0;
  bool syncingScrollBars_ = false;
  int lastFitWidth_ = -1;

  enum class Drag { None, Resize, Title, Cells } drag_ = Drag::None;
  int dragColumn_ = -1;       // Resize, Title: index into Columns
  int dragStartX_ = 0;
  int dragStartWidth_ = 0;
  int dragNextColumn_ = -1;   // Resize with AutoFitColWidths: the column right of the edge
  int dragNextStartWidth_ = 0;
  int dragRow_ = -1;          // Cells: where the drag began
  TBookmark anchor_ = kNoBookmark;  // where a Shift extension of the record selection began
  AnsiString incText_;
  QLineEdit* editor_ = nullptr;  // made on first use, a child of the viewport
  int editorColumn_ = -1;        // index into Columns of the cell being edited
  TBookmark editorRecord_ = kNoBookmark;
};
