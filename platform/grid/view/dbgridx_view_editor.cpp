// The cell editor of dgEditing: a line edit over the current cell.

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "platform/grid/view/dbgridx_view.h"
#include "platform/grid/view/view_errors.h"
#include "platform/grid/view/view_style.h"

// editor_ outlives each editing session; editorColumn_ >= 0 is what marks it open, so a closed
// editor reports nullptr.
QLineEdit* TDBGridXView::CellEditor() const { return editorColumn_ >= 0 ? editor_ : nullptr; }

bool TDBGridXView::CanEditCurrentCell() const {
  // Editing needs dgEditing, an active link and a current column that is visible. The column must
  // not use check boxes or a key pick list, and it needs a field of kind fkData that the column
  // can modify.
  if (!grid_.Options.Contains(dgEditing) || !grid_.DataLinkActive()) return false;
  const int index = grid_.SelectedIndex();
  if (index < 0) return false;
  const TColumnX& column = grid_.Columns().Item(index);
  if (!column.Visible() || column.Checkboxes() || column.IsKeyPickList()) return false;
  const TField* field = column.Field();
  return field && field->FieldKind == fkData && column.CanModify();
}

void TDBGridXView::OpenEditor(const QString* typed) {
  if (!CanEditCurrentCell()) return;
  EndIncSearch();
  // The current cell is scrolled into view first, so that PlaceEditor's CellRect finds it.
  EnsureCurrentVisible();
  UpdateScrollBars();
  TDataSet* ds = grid_.DataSet();
  TColumnX& column = grid_.Columns().Item(grid_.SelectedIndex());
  // The editor is built once. The filter routes its keys and its focus loss through eventFilter.
  if (!editor_) {
    editor_ = new QLineEdit(viewport());
    editor_->setObjectName(QStringLiteral("gridCellEditor"));
    editor_->setFrame(false);
    editor_->installEventFilter(this);
  }
  editorColumn_ = column.Index();
  // The bookmark lets EditorFollow close the editor once the data set moves to another record.
  editorRecord_ = ds->GetBookmark();
  editor_->setFont(ToQFont(column.Font()));
  editor_->setAlignment(column.Alignment() == taRightJustify ? Qt::AlignRight
                        : column.Alignment() == taCenter    ? Qt::AlignHCenter
                                                            : Qt::AlignLeft);
  editor_->setText(typed ? *typed : AnsiToQString(column.Field()->Text()));
  // Typed text replaces the field's text and stays unselected. The field's own text is selected,
  // so the first key typed replaces it.
  if (!typed) editor_->selectAll();
  PlaceEditor();
  editor_->setFocus();
  viewport()->update();
}

void TDBGridXView::PlaceEditor() {
  if (editorColumn_ < 0) return;
  const QRect cell = CellRect(grid_.DataSet()->CurrentDisplayRow(), editorColumn_);
  if (cell.isEmpty()) {
    editor_->hide();  // scrolled away; leaving the grid keeps what was typed
    return;
  }
  editor_->setGeometry(cell);
  editor_->show();
}

void TDBGridXView::CommitEditor(bool post) {
  if (editorColumn_ < 0) return;
  TDataSet* ds = grid_.DataSet();
  TField* field = grid_.Columns().Item(editorColumn_).Field();
  if (!ds || !ds->Active() || !field) {
    CloseEditor();
    return;
  }
  const AnsiString text = Utf8ToAnsi(editor_->text().toStdString());
  // Unchanged text writes nothing, so opening and leaving a cell does not put the data set into
  // edit.
  if (field->Text() != text) {
    if (ds->State() == dsBrowse) ds->Edit();
    field->SetAsString(text);
  }
  // Posting happens only from dsEdit or dsInsert; a browse with no change posts nothing.
  if (post && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->Post();
  CloseEditor();
}

void TDBGridXView::CloseEditor() {
  if (editorColumn_ < 0) return;
  editorColumn_ = -1;
  editorRecord_ = kNoBookmark;
  // Focus is read before hiding, because hiding a focused child moves focus away. The view takes
  // focus back only if the editor had it.
  const bool hadFocus = editor_->hasFocus();
  editor_->hide();
  if (hadFocus) setFocus();
  viewport()->update();
}

void TDBGridXView::EditorFollow() {
  if (editorColumn_ < 0) return;
  TDataSet* ds = grid_.DataSet();
  // The editor closes when the data set closes, the current column changes or the current record
  // changes. Otherwise it just moves with its cell.
  if (!ds || !ds->Active() || grid_.SelectedIndex() != editorColumn_ || ds->GetBookmark() != editorRecord_) {
    CloseEditor();
  } else {
    PlaceEditor();
  }
}

bool TDBGridXView::eventFilter(QObject* watched, QEvent* e) {
  if (watched != editor_ || editorColumn_ < 0) return QAbstractScrollArea::eventFilter(watched, e);
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
      case Qt::Key_Return:
      // Enter writes the text and posts the record.
      case Qt::Key_Enter: GuardedCall<WarnUnshownException>([this] { CommitEditor(true); }); return true;
      case Qt::Key_Escape:
        GuardedCall<WarnUnshownException>([this] {
          CloseEditor();
          TDataSet* ds = grid_.DataSet();
          // The editor is closed first, and Cancel then discards every pending change to the
          // record, including ones written from earlier cells.
          if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->Cancel();
        });
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        GuardedCall<WarnUnshownException>([&] {
          CommitEditor(false);
          // Moves commit without posting and then move. A Tab without dgTabs only commits, and the
          // key is still consumed.
          if (grid_.Options.Contains(dgTabs) || (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab)) {
            HandleMove(k->key(), k->modifiers());
          }
        });
        return true;
      default: break;
    }
  } else if (e->type() == QEvent::FocusOut) {
    // Leaving the cell keeps the value in the record without posting it.
    GuardedCall<WarnUnshownException>([this] { CommitEditor(false); });
  }
  return QAbstractScrollArea::eventFilter(watched, e);
}

void TDBGridXView::mouseDoubleClickEvent(QMouseEvent* e) {
  GuardedCall<WarnUnshownException>([&] {
    // Only a left double click on a data cell opens the editor; titles, footers and the indicator
    // do nothing.
    if (e->button() == Qt::LeftButton && HitTest(e->position().toPoint()).kind == Hit::Cell) OpenEditor(nullptr);
  });
}
