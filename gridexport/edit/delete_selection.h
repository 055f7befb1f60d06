#pragma once
// Deleting and clearing what is selected in a grid (the cut, a copy and then this, is in
// clipboard_transfer.h).
//
// By the selection kind (the whole-data-set flag forces gstAll):
//   gstNon              nothing
//   gstRecordBookmarks  each selected record is deleted, then the selection is cleared;
//                       asks "Delete record?" (one record) or "Delete all selected records?"
//   gstRectangle        the cells of the rectangle's visible columns are cleared, row by
//                       row from its top row to its bottom row; asks "Clear selected cells?";
//                       the grid's position is restored afterwards
//   gstColumns          the selected columns are cleared in every record; no question;
//                       the position is restored
//   gstAll              every record is deleted; no question
// The questions are asked only when the grid's Options hold dgConfirmDelete, with OK and
// Cancel; Cancel changes nothing at all. The data set's controls are disabled while records
// are deleted or cleared and enabled again in every case. An error of the data set ends the
// operation at once: what was deleted or cleared and posted stays, the row being cleared
// stays in edit state, the selection is not cleared, the position not restored.

#include "platform/grid/dbgridx.h"

// Deletes or clears what the selection kind gives (see above).
void DeleteGridSelection(TCustomDBGridX& grid, bool wholeDataSet);
// Whether to go on: asks the kind's question when the grid holds dgConfirmDelete.
bool ConfirmGridDelete(TCustomDBGridX& grid, TDBGridXSelectionType kind);
// Clears (sets to null) the columns' cells in the data set's current record, leaving the
// record in edit state: a column whose cell may not be changed is skipped; a lookup column
// clears its key field (the field named by its KeyFields) instead of itself.
void ClearRowCells(const TColumnsXList& columns);
