#include "gridexport/import/import_driver.h"

#include <optional>
#include <vector>

#include "platform/core/dialogs.h"
#include "platform/core/exceptions.h"
#include "platform/core/scope_exit.h"
#include "platform/data/disabled_controls_scope.h"

void ImportGridFromStream(const TDBGridXImportClass& importerClass, TCustomDBGridX& grid, TStream& stream,
                          bool wholeDataSet) {
  std::unique_ptr<TDBGridXImport> importer = importerClass.Create();
  importer->Grid = &grid;
  importer->ImportRowsFromStream(stream, wholeDataSet);
}

void TDBGridXImport::ImportRowsFromFile(const std::string& fileName, bool wholeDataSet) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  ImportRowsFromStream(file, wholeDataSet);
}

void TDBGridXImport::LoadRow(const TColumnsXList& columns) {
  for (TColumnX* c : columns) LoadCell(c);
}

void StoreUnderErrorRule(bool& ignoreAllErrors, const std::function<void()>& store) {
  try {
    store();
  } catch (const Exception& e) {
    if (ignoreAllErrors) return;
    const std::string text = "Error during insert value:\n" + e.Message() + "\n\nIgnore error?";
    switch (MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbAll})) {
      case mrNo: Abort();
      case mrAll: ignoreAllErrors = true; break;
      default: break;
    }
  }
}

void TDBGridXImport::InsertImportedRows(bool appendMode) {
  TDataSet& ds = *Grid->DataSet();
  while (!EndOfInput) {
    if (appendMode) ds.Append();
    else ds.Insert();
    const std::int64_t before = Stream->Position();
    LoadRow(*ImportColumns);
    if (!EndOfInput && Stream->Position() == before) {
      ds.Cancel();
      EndOfInput = true;
      break;
    }
    ds.Post();
    if (!appendMode) {
      // The next row goes in front of the record after the one just posted. When that was
      // the last record there is none: the rows that follow are appended, which keeps
      // their order.
      ds.Next();
      if (ds.Eof()) appendMode = true;
    }
  }
}

namespace {

// The grid's data set, which must be open.
TDataSet& OpenDataSetOf(TCustomDBGridX& grid) {
  TDataSet* ds = grid.DataSet();
  if (!ds || !ds->Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  return *ds;
}

// The start of a whole-data-set import: no selection, the first record, the first visible
// column.
void StartAtFirstCell(TCustomDBGridX& grid, TDataSet& ds) {
  grid.Selection().Clear();
  ds.First();
  const TColumnsXList& visible = grid.VisibleColumnList();
  if (visible.Count() > 0) grid.SetSelectedIndex(visible[0].Index());
}

}  // namespace

void TDBGridXImport::ImportRowsFromStream(TStream& stream, bool wholeDataSet) {
  Stream = &stream;
  EndOfInput = false;
  TCustomDBGridX& grid = *Grid;
  TDataSet& ds = OpenDataSetOf(grid);
  if (wholeDataSet) StartAtFirstCell(grid, ds);

  // Where the rows go: over the existing records, or into new ones when the data set is
  // already inserting (insertMode) or stands at its end (appendMode).
  TImportPlacement placement;
  placement.appendMode = ds.Eof();
  placement.insertMode = ds.State() == dsInsert;
  if (!placement.insertMode) grid.SaveGridPosition();
  {
    // However the rows end: the column list is let go, the position saved above is restored
    // (unless the import has come to insert records by then) and the controls are enabled
    // again, in this order; EndInput follows only when nothing failed. A failure of the
    // clean-up is reported only when the import itself succeeded.
    DisabledControlsScope quiet(ds);
    std::optional<TColumnsXList> madeList;  // the driver's own column list (gstNon, gstRectangle)
    ScopeExit restorePosition([&] {
      ImportColumns = nullptr;
      madeList.reset();
      if (!placement.insertMode) grid.RestoreGridPosition();
    });
    const TDBGridXSelectionType kind = grid.Selection().SelectionType();
    const TColumnsXList* columns = ChooseImportColumns(kind, madeList);
    if (columns) {
      ImportColumns = columns;
      ReadPrefix();
      if (placement.insertMode) InsertImportedRows(placement.appendMode);
      else OverwriteRecords(kind, ds, *columns, placement);
    }
  }
  EndInput();
}

const TColumnsXList* TDBGridXImport::ChooseImportColumns(TDBGridXSelectionType kind,
                                                         std::optional<TColumnsXList>& madeList) {
  TCustomDBGridX& grid = *Grid;
  const TDBGridXSelection& selection = grid.Selection();
  switch (kind) {
    case gstNon:  // from the current column to the last one
      madeList = VisibleColumnsBetween(grid, grid.SelectedIndex(), grid.Columns().Count() - 1);
      return &*madeList;
    case gstRectangle: madeList = VisibleColumnsOfRect(grid, selection.Rect()); return &*madeList;
    case gstColumns: return &selection.Columns();
    case gstRecordBookmarks:
    case gstAll: return &grid.VisibleColumnList();
    default: return nullptr;  // an unknown kind reads nothing
  }
}

void TDBGridXImport::OverwriteRecords(TDBGridXSelectionType kind, TDataSet& ds, const TColumnsXList& columns,
                                      TImportPlacement& placement) {
  TCustomDBGridX& grid = *Grid;
  switch (kind) {
    case gstNon: OverwriteFromSavedRecord(ds, columns, placement); break;
    case gstRecordBookmarks: {
      // The selected bookmarks are taken first; the walk does not read the selection again.
      std::vector<TBookmark> records;
      const TBMListX& rows = grid.Selection().Rows();
      for (int i = 0; i < rows.Count(); ++i) records.push_back(rows[i]);
      for (TBookmark b : records) {
        ds.GotoBookmark(b);
        LoadRow(columns);
      }
      break;
    }
    case gstRectangle: ForEachRecordOfRect(ds, grid.Selection().Rect(), [&] { LoadRow(columns); }); break;
    default:  // gstColumns, gstAll
      for (ds.First(); !ds.Eof(); ds.Next()) LoadRow(columns);
  }
}

void TDBGridXImport::OverwriteFromSavedRecord(TDataSet& ds, const TColumnsXList& columns, TImportPlacement& placement) {
  TCustomDBGridX& grid = *Grid;
  // Overwriting starts at the record saved before the import (the first one with
  // wholeDataSet).
  grid.RestoreGridPosition();
  do {
    LoadRow(columns);
    ds.Next();
  } while (!ds.Eof() && !EndOfInput);
  if (grid.AllowedOperations.Contains(alopAppendX)) {
    // From here on the position is not restored: the data set stays on the last appended
    // record (or where the walk ended).
    placement.insertMode = true;
    placement.appendMode = true;
    InsertImportedRows(placement.appendMode);
  }
}
