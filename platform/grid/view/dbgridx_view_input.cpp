// The user's keys and clicks: moving the data set and the current column, selecting, the
// edit keys, the incremental search, title clicks, column resizing and the context menu.

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "platform/core/dialogs.h"
#include "platform/grid/view/dbgridx_view.h"
#include "platform/grid/view/grid_find.h"
#include "platform/grid/view/grid_keys.h"
#include "platform/grid/view/view_errors.h"

// ---- moving ----------------------------------------------------------------------------

int TDBGridXView::CurrentVisiblePosition() const {
  // Maps SelectedIndex (into Columns) to a position in the visible list. With visible indices 0,
  // 2, 5 and selected index 3, this gives position 2. A selection past every visible column gives
  // the last position; an empty list gives 0.
  const TColumnsXList& visible = grid_.VisibleColumnList();
  const int selected = grid_.SelectedIndex();
  for (int i = 0; i < visible.Count(); ++i) {
    if (visible.Item(i).Index() >= selected) return i;  // a hidden current column: the next shown
  }
  return std::max(0, visible.Count() - 1);
}

void TDBGridXView::MoveToColumn(int visiblePosition) {
  const TColumnsXList& visible = grid_.VisibleColumnList();
  if (visible.Count() == 0) return;
  // Out-of-range positions clamp, so Left at position 0 stays at 0.
  grid_.SetSelectedIndex(visible.Item(std::clamp(visiblePosition, 0, visible.Count() - 1)).Index());
}

void TDBGridXView::MoveToRow(int displayRow) {
  TDataSet* ds = grid_.DataSet();
  // An inactive data set, or a row outside the display rows, is ignored.
  if (!ds || !ds->Active() || displayRow < 0 || displayRow >= ds->DisplayRowCount()) return;
  const TBookmark target = ds->DisplayRowBookmark(displayRow);
  if (target == kNoBookmark) return;  // the record being inserted, which is current already
  // In dsInsert the jump is made even to the current bookmark.
  if (target != ds->GetBookmark() || ds->State() == dsInsert) ds->GotoBookmark(target);
}

void TDBGridXView::SelectRecordRange(TBookmark from, TBookmark to) {
  TDataSet* ds = grid_.DataSet();
  int a = ds->DisplayRowOf(from);
  int b = ds->DisplayRowOf(to);
  // An anchor with no display row starts the range at the target. A target with no row selects
  // nothing. Example: anchor row 3 and target row 7 select rows 3 to 7, skipping rows that give no
  // bookmark.
  if (a < 0) a = b;
  if (b < 0) return;
  std::vector<TBookmark> records;
  for (int r = std::min(a, b); r <= std::max(a, b); ++r) {
    const TBookmark bm = ds->DisplayRowBookmark(r);
    if (bm != kNoBookmark) records.push_back(bm);
  }
  grid_.Selection().SelectRecords(records);
}

void TDBGridXView::AfterMove(bool extend) {
  TDataSet* ds = grid_.DataSet();
  if (extend) {
    // An extending move selects from the anchor to the new current record. Any other move forgets
    // the anchor, and with dgxClearSelection it drops the selection.
    SelectRecordRange(anchor_, ds->GetBookmark());
  } else {
    anchor_ = kNoBookmark;
    if (grid_.OptionsX.Contains(dgxClearSelection) && grid_.Selection().SelectionType() != gstNon) {
      grid_.Selection().Clear();
    }
  }
  viewport()->update();
}

bool TDBGridXView::HandleMove(int key, Qt::KeyboardModifiers mods) {
  TDataSet* ds = grid_.DataSet();
  // Without an active data set, every key except Tab counts as handled. Tab gives false, so focus
  // leaves the grid.
  if (!ds || !ds->Active()) return key != Qt::Key_Tab && key != Qt::Key_Backtab;
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                        key == Qt::Key_PageDown || (ctrl && (key == Qt::Key_Home || key == Qt::Key_End));
  // Shift extends the selection only on vertical moves with dgMultiSelect. The anchor is set at
  // the first such move and kept until a move that does not extend.
  const bool extend = shift && vertical && grid_.Options.Contains(dgMultiSelect);
  if (extend && anchor_ == kNoBookmark) anchor_ = ds->GetBookmark();
  const int position = CurrentVisiblePosition();
  const int lastPosition = grid_.VisibleColumnList().Count() - 1;
  const int page = VisibleRowCount();

  switch (key) {
    case Qt::Key_Up: ds->Prior(); break;
    case Qt::Key_Down: ds->Next(); break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The page turns: the current record keeps its place on screen where it can.
      const int offset = ds->CurrentDisplayRow() - grid_.TopRow();
      ds->MoveBy(key == Qt::Key_PageDown ? page : -page);
      SetTop(ds->CurrentDisplayRow() - offset);
      EnsureCurrentVisible();
      UpdateScrollBars();
      break;
    }
    case Qt::Key_Home:
      if (ctrl) ds->First();
      else MoveToColumn(0);
      break;
    case Qt::Key_End:
      if (ctrl) ds->Last();
      else MoveToColumn(lastPosition);
      break;
    case Qt::Key_Left: MoveToColumn(position - 1); break;
    case Qt::Key_Right: MoveToColumn(position + 1); break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      // Shift+Tab counts as backward, just like Backtab.
      const bool back = key == Qt::Key_Backtab || shift;
      if (!back && position < lastPosition) {
        MoveToColumn(position + 1);
      } else if (back && position > 0) {
        MoveToColumn(position - 1);
      } else {
        // Past the row's last (first) cell: the next (previous) record's first (last) cell;
        // past the last (first) record, the focus leaves the grid.
        const int row = ds->CurrentDisplayRow();
        const int target = back ? row - 1 : row + 1;
        // Returning false skips AfterMove and tells the caller to let focus leave the grid.
        if (target < 0 || target >= ds->DisplayRowCount()) return false;
        MoveToRow(target);
        MoveToColumn(back ? lastPosition : 0);
      }
      break;
    }
    // Other keys move nothing but still count as handled.
    default: return true;
  }
  AfterMove(extend);
  return true;
}

// ---- keys ------------------------------------------------------------------------------

void TDBGridXView::DeleteCurrentRecord() {
  TDataSet* ds = grid_.DataSet();
  // Deletion needs an active, non-empty, modifiable data set, a grid that is not ReadOnly, and
  // alopDeleteX among the allowed operations.
  if (!ds || !ds->Active() || ds->IsEmpty() || !ds->CanModify() || grid_.ReadOnly ||
      !grid_.AllowedOperations.Contains(alopDeleteX)) {
    return;
  }
  if (grid_.Options.Contains(dgConfirmDelete) &&
      MessageDlg("Delete record?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel) {
    return;
  }
  ds->Delete();
}

bool TDBGridXView::HandleCommandKey(QKeyEvent* e) {
  const TGridKeyCommand command = GridKeyCommand(e->key(), e->modifiers());
  const TGridEditActionHandlers& h = GridEditActionHandlers();
  switch (command) {
    case TGridKeyCommand::None: return false;
    case TGridKeyCommand::Copy:
      if (grid_.CanCopySelection() && h.copy) h.copy(grid_, false);
      break;
    case TGridKeyCommand::Cut:
      if (grid_.CanCutSelection() && h.cut) h.cut(grid_, false);
      break;
    case TGridKeyCommand::Paste:
      // During an incremental search, Paste appends the clipboard text to the search instead of
      // pasting into the grid.
      if (IncSearchActive()) {
        if (h.clipboardText) IncSearchType(h.clipboardText());
      } else if (grid_.CanPasteIntoGrid() && h.paste) {
        h.paste(grid_, false);
      }
      break;
    case TGridKeyCommand::Delete:
      if (grid_.CanDeleteSelection()) {
        if (h.deleteSelection) h.deleteSelection(grid_, false);
      } else if (!grid_.EditActions.Contains(geaDeleteX) || grid_.Selection().SelectionType() == gstNon) {
        DeleteCurrentRecord();
      }
      break;
    case TGridKeyCommand::SelectAll:
      if (grid_.EditActions.Contains(geaSelectAllX) && grid_.DataLinkActive()) grid_.Selection().SelectAll();
      break;
    case TGridKeyCommand::Find:
      if (grid_.OptionsX.Contains(dgxDialogFind) && grid_.DataLinkActive()) ShowFindDialog();
      break;
  }
  // Every mapped command counts as handled and repaints, even when its action was unavailable.
  viewport()->update();
  return true;
}

void TDBGridXView::IncSearchType(const AnsiString& more) {
  TDataSet* ds = grid_.DataSet();
  if (!grid_.OptionsX.Contains(dgxIncSearch) || !ds || !ds->Active() || more.empty()) return;
  TGridFindRequest request;
  // The search runs for the extended text from the current row and column. Only a hit keeps the
  // extension: with "ab" typed and no match for "abc", it beeps and stays "ab".
  request.text = incText_ + more;
  request.match = TGridFindMatch::FromBeginning;
  std::optional<TGridFindHit> hit = FindInGrid(grid_, request, ds->CurrentDisplayRow(), grid_.SelectedIndex(), true);
  if (!hit) {
    QApplication::beep();
    return;
  }
  incText_ = request.text;
  MoveToRow(hit->displayRow);
}

void TDBGridXView::HandleKey(QKeyEvent* e) {
  // The key is accepted up front. Paths that do not handle it call ignore, which event() reads for
  // Tab and which passes the key to parent widgets.
  e->accept();
  if (HandleCommandKey(e)) return;
  const int key = e->key();
  const Qt::KeyboardModifiers mods = e->modifiers();
  // "Plain" allows Shift, so capitals and shifted symbols still count as typing.
  const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  switch (key) {
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (plain && CanEditCurrentCell()) {
        OpenEditor(nullptr);
        return;
      }
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (!grid_.Options.Contains(dgTabs)) {
        e->ignore();
        return;
      }
      [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
      EndIncSearch();
      // A Tab past the grid's edge is ignored here, and event() then moves focus.
      if (!HandleMove(key, mods)) e->ignore();
      return;
    case Qt::Key_Escape: {
      TDataSet* ds = grid_.DataSet();
      // Escape first ends a search; otherwise it cancels an edit; otherwise it goes to the parent.
      if (IncSearchActive()) EndIncSearch();
      else if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->Cancel();
      else e->ignore();
      return;
    }
    case Qt::Key_Backspace:
      if (IncSearchActive()) {
        // The search restarts from empty with one character fewer: "abc" searches "ab" again. A
        // one-character search becomes empty, which IncSearchType rejects, so the search ends.
        AnsiString shorter = incText_.substr(0, incText_.size() - 1);
        incText_.clear();
        IncSearchType(shorter);
        return;
      }
      break;
    default: break;
  }
  const QString text = e->text();
  const bool printable =
      plain && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
  // Typing in an editable cell opens the editor with that text, unless a search is already
  // running, in which case the key extends the search.
  if (printable && !IncSearchActive() && CanEditCurrentCell()) {
    OpenEditor(&text);  // typing into an editable cell replaces its text
    return;
  }
  if (printable && grid_.OptionsX.Contains(dgxIncSearch)) {
    IncSearchType(Utf8ToAnsi(text.toStdString()));
    return;
  }
  e->ignore();
}

void TDBGridXView::keyPressEvent(QKeyEvent* e) {
  GuardedCall<WarnUnshownException>([&] { HandleKey(e); });
}

// ---- mouse -----------------------------------------------------------------------------

void TDBGridXView::StartResize(int columnIndex, int x) {
  TColumnX& column = grid_.Columns().Item(columnIndex);
  drag_ = Drag::Resize;
  dragColumn_ = columnIndex;
  dragNextColumn_ = -1;
  dragStartX_ = x;
  dragStartWidth_ = column.Width();
  // Without fitting, only the dragged column changes width.
  if (!grid_.AutoFitColWidths) return;
  // Fitted columns keep filling the width: the edge moves between this column and the next,
  // with the widths on screen taken as the new proportions.
  const TColumnsXList& visible = grid_.VisibleColumnList();
  const int position = visible.IndexOf(&column);
  // In fitted mode the last visible column has no right-hand neighbour, so no drag starts.
  if (position < 0 || position + 1 >= visible.Count()) {
    drag_ = Drag::None;
    return;
  }
  std::vector<std::pair<TColumnX*, int>> widths;
  for (TColumnX* c : visible) widths.emplace_back(c, c->Width());
  for (auto& [c, w] : widths) c->SetWidth(w);
  dragNextColumn_ = visible.Item(position + 1).Index();
  dragNextStartWidth_ = visible.Item(position + 1).Width();
}

void TDBGridXView::Resize(int x) {
  const int delta = x - dragStartX_;
  TColumnX& column = grid_.Columns().Item(dragColumn_);
  if (dragNextColumn_ < 0) {
    // The width never drops below 1 pixel.
    column.SetWidth(std::max(1, dragStartWidth_ + delta));
    return;
  }
  // The shift is clamped so both columns keep at least 1 pixel and their sum stays fixed. Widths
  // 100 and 60 dragged by +80 become 159 and 1.
  const int d = std::clamp(delta, 1 - dragStartWidth_, dragNextStartWidth_ - 1);
  column.SetWidth(dragStartWidth_ + d);
  grid_.Columns().Item(dragNextColumn_).SetWidth(dragNextStartWidth_ - d);
}

void TDBGridXView::mousePressEvent(QMouseEvent* e) {
  GuardedCall<WarnUnshownException>([&] {
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const Hit hit = HitTest(pos);
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    TDataSet* ds = grid_.DataSet();
    EndIncSearch();
    switch (hit.kind) {
      case Hit::ResizeEdge: StartResize(hit.columnIndex, pos.x()); break;
      case Hit::Title:
        if (ctrl && grid_.OptionsX.Contains(dgxColumnSelect) && grid_.DataLinkActive()) {
          // Ctrl+click toggles the column in the column selection.
          TDBGridXSelection& selection = grid_.Selection();
          std::vector<TColumnX*> columns;
          // The toggle starts from the current selection only when it is a column selection;
          // otherwise it starts from no columns.
          if (selection.SelectionType() == gstColumns) {
            for (TColumnX* c : selection.Columns()) columns.push_back(c);
          }
          TColumnX* clicked = &grid_.Columns().Item(hit.columnIndex);
          auto it = std::find(columns.begin(), columns.end(), clicked);
          if (it != columns.end()) columns.erase(it);
          else columns.push_back(clicked);
          selection.SelectColumns(columns);
        } else {
          // A title press only records the column; TitleClick fires on release over the same
          // title.
          drag_ = Drag::Title;
          dragColumn_ = hit.columnIndex;
        }
        break;
      case Hit::Indicator:
      case Hit::Cell: {
        if (!ds || !ds->Active()) break;
        const TBookmark clicked = ds->DisplayRowBookmark(hit.row);
        // Rows without a bookmark (the insert row) never change the record selection.
        const bool multi = grid_.Options.Contains(dgMultiSelect) && clicked != kNoBookmark;
        // A cell click sets the column before the record moves; an indicator click keeps the
        // column.
        if (hit.kind == Hit::Cell) grid_.SetSelectedIndex(hit.columnIndex);
        if (multi && ctrl) {
          TDBGridXSelection& selection = grid_.Selection();
          if (selection.SelectionType() == gstRecordBookmarks && selection.IsRecordSelected(clicked)) {
            selection.UnselectRecord(clicked);
          } else {
            selection.SelectRecord(clicked);
          }
          // The toggled record becomes the anchor for a later Shift+click.
          anchor_ = clicked;
          MoveToRow(hit.row);
        } else if (multi && shift) {
          // A Shift+click with no anchor extends from the current record.
          if (anchor_ == kNoBookmark) anchor_ = ds->GetBookmark();
          MoveToRow(hit.row);
          SelectRecordRange(anchor_, clicked);
        } else {
          MoveToRow(hit.row);
          AfterMove(false);
          // With dgxRectangleSelect, a plain cell press starts a rectangle drag from that cell.
          if (hit.kind == Hit::Cell && grid_.OptionsX.Contains(dgxRectangleSelect)) {
            drag_ = Drag::Cells;
            dragRow_ = hit.row;
            dragColumn_ = hit.columnIndex;
          }
        }
        break;
      }
      default: break;
    }
    viewport()->update();
  });
}

void TDBGridXView::mouseMoveEvent(QMouseEvent* e) {
  GuardedCall<WarnUnshownException>([&] {
    const QPoint pos = e->position().toPoint();
    switch (drag_) {
      case Drag::None:
        if (HitTest(pos).kind == Hit::ResizeEdge) viewport()->setCursor(Qt::SplitHCursor);
        else viewport()->unsetCursor();
        break;
      case Drag::Resize: Resize(pos.x()); break;
      case Drag::Title: break;
      case Drag::Cells: {
        const Hit hit = HitTest(pos);
        TDataSet* ds = grid_.DataSet();
        if (hit.kind != Hit::Cell || !ds || !ds->Active()) break;
        // While the pointer stays on the starting cell, no rectangle is selected.
        if (hit.row == dragRow_ && hit.columnIndex == dragColumn_) break;
        const TBookmark from = ds->DisplayRowBookmark(dragRow_);
        const TBookmark to = ds->DisplayRowBookmark(hit.row);
        if (from == kNoBookmark || to == kNoBookmark) break;
        grid_.Selection().SelectRect(dragColumn_, hit.columnIndex, from, to);
        viewport()->update();
        break;
      }
    }
  });
}

void TDBGridXView::mouseReleaseEvent(QMouseEvent* e) {
  GuardedCall<WarnUnshownException>([&] {
    // Any button release ends a drag; only a left release over the pressed title counts as a
    // click.
    const Drag was = drag_;
    drag_ = Drag::None;
    if (was == Drag::Title && e->button() == Qt::LeftButton) {
      const Hit hit = HitTest(e->position().toPoint());
      if (hit.kind == Hit::Title && hit.columnIndex == dragColumn_) grid_.TitleClick(grid_.Columns().Item(dragColumn_));
    }
  });
}

void TDBGridXView::wheelEvent(QWheelEvent* e) {
  GuardedCall<WarnUnshownException>([&] {
    const int delta = e->angleDelta().y();
    if (delta == 0) return;
    // 120 angle units make one notch. One notch up with 3 scroll lines gives -3 rows.
    // High-resolution deltas too small to round reach at least one row in their direction.
    int rows = -delta * QApplication::wheelScrollLines() / 120;
    if (rows == 0) rows = delta > 0 ? -1 : 1;
    // Only TopRow moves; the current record stays where it is.
    SetTop(grid_.TopRow() + rows);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
  });
  // The wheel event is accepted even when nothing moved or the call failed, so a parent does not
  // scroll.
  e->accept();
}

void TDBGridXView::contextMenuEvent(QContextMenuEvent* e) {
  // The menu opens at the mouse's screen position. With no menu the event is still accepted, so a
  // parent gets no context menu.
  if (popup_) popup_->popup(e->globalPos());
  e->accept();
}
