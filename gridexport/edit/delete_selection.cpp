/*
 * Deletes or clears a grid's selection. DeleteGridSelection picks the kind (gstAll when the flag
 * is set), returns early without a data source, a data set or the user's consent, and saves the
 * grid position. It then runs one helper while DisabledControlsScope keeps the data set's controls
 * off. The clearing helpers write nulls through ClearRowCells and restore the saved position.
 */
#include "gridexport/edit/delete_selection.h"

#include "platform/core/dialogs.h"
#include "platform/data/disabled_controls_scope.h"

namespace {

void DeleteSelectedRecords(TCustomDBGridX& grid, TDataSet& ds) {
  const TBMListX& rows = grid.Selection().Rows();
  const int count = rows.Count();
  for (int i = 0; i < count; ++i) {
    // Each bookmark is visited in the selection's order; the count is taken once before the loop.
    ds.GotoBookmark(rows.Item(i));
    ds.Delete();
  }
  grid.Selection().Clear();
}

void ClearRectangle(TCustomDBGridX& grid, TDataSet& ds) {
  const TDBGridXSelectionRect& rect = grid.Selection().Rect();
  const TColumnsXList columns = VisibleColumnsOfRect(grid, rect);
  ForEachRecordOfRect(ds, rect, [&] { ClearRowCells(columns); });
  grid.RestoreGridPosition();
}

void ClearColumns(TCustomDBGridX& grid, TDataSet& ds) {
  // A copy: the list belongs to the selection, which the moves below may refresh.
  const TColumnsXList columns = grid.Selection().Columns();
  for (ds.First(); !ds.Eof(); ds.Next()) ClearRowCells(columns);
  grid.RestoreGridPosition();
}

void DeleteAllRecords(TDataSet& ds) {
  // The cursor is never advanced here, so the loop ends only when a Delete leaves the data set at
  // Eof.
  for (ds.First(); !ds.Eof();) ds.Delete();
}

}  // namespace

bool ConfirmGridDelete(TCustomDBGridX& grid, TDBGridXSelectionType kind) {
  const char* text = nullptr;
  switch (kind) {
    case gstRecordBookmarks:
      // A selection of 0 or 1 rows asks the single-record question.
      text = grid.Selection().Rows().Count() < 2 ? "Delete record?" : "Delete all selected records?";
      break;
    case gstRectangle:
      text = "Clear selected cells?";
      break;
    default:
      // Columns and whole-data-set deletes go ahead without asking, even when dgConfirmDelete is
      // set.
      return true;
  }
  if (!grid.Options.Contains(dgConfirmDelete)) return true;
  // Only Cancel stops; any other answer goes on.
  return MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
         mrCancel;
}

void ClearRowCells(const TColumnsXList& columns) {
  for (int i = 0; i < columns.Count(); ++i) {
    TColumnX& column = columns[i];
    if (!column.CanModify()) continue;
    TField* target = column.Field();
    if (!target) continue;
    if (target->FieldKind == fkLookup) target = &target->DataSet()->FieldByName(target->KeyFields);
    TDataSet* ds = target->DataSet();
    if (!ds->CanModify()) continue;
    ds->Edit();
    // Edit may fail to reach edit or insert state; the field is then left as it is.
    if (ds->State() == dsEdit || ds->State() == dsInsert) target->Clear();
  }
}

void DeleteGridSelection(TCustomDBGridX& grid, bool wholeDataSet) {
  const TDBGridXSelectionType kind = wholeDataSet ? gstAll : grid.Selection().SelectionType();
  if (kind == gstNon || !grid.DataSource()) return;
  TDataSet* ds = grid.DataSet();
  if (!ds) return;
  if (!ConfirmGridDelete(grid, kind)) return;

  // The position is saved before the switch so that the rectangle and column clears can restore it
  // afterwards.
  grid.SaveGridPosition();
  DisabledControlsScope quiet(*ds);
  switch (kind) {
    case gstRecordBookmarks: DeleteSelectedRecords(grid, *ds); break;
    case gstRectangle: ClearRectangle(grid, *ds); break;
    case gstColumns: ClearColumns(grid, *ds); break;
    case gstAll: DeleteAllRecords(*ds); break;
    default: break;
  }
}
