#include "gridexport/import/import_driver.h"

#include <optional>
#include <vector>

#include "platform/core/dialogs.h"
#include "platform/core/exceptions.h"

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

void TDBGridXImport::ImportRowsFromStream(TStream& stream, bool wholeDataSet) {
  Stream = &stream;
  EndOfInput = false;
  TCustomDBGridX& grid = *Grid;
  TDataSet* dataSet = grid.DataSet();
  if (!dataSet || !dataSet->Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  TDataSet& ds = *dataSet;

  if (wholeDataSet) {
    grid.Selection().Clear();
    ds.First();
    const TColumnsXList& visible = grid.VisibleColumnList();
    if (visible.Count() > 0) grid.SetSelectedIndex(visible[0].Index());
  }
  bool appendMode = ds.Eof();
  bool insertMode = ds.State() == dsInsert;
  if (!insertMode) grid.SaveGridPosition();
  ds.DisableControls();

  // The driver's own column list (gstNon, gstRectangle); freed when the rows are done.
  std::optional<TColumnsXList> madeList;
  auto useColumns = [&](const TColumnsXList& columns) {
    ImportColumns = &columns;
    ReadPrefix();
  };
  auto closing = [&] {
    ImportColumns = nullptr;
    madeList.reset();
    try {
      if (!insertMode) grid.RestoreGridPosition();
    } catch (...) {
      ds.EnableControls();
      throw;
    }
    ds.EnableControls();
  };

  try {
    TDBGridXSelection& selection = grid.Selection();
    switch (selection.SelectionType()) {
      case gstNon: {
        madeList = VisibleColumnsBetween(grid, grid.SelectedIndex(), grid.Columns().Count() - 1);
        useColumns(*madeList);
        if (insertMode) {
          InsertImportedRows(appendMode);
        } else {
          // Overwriting starts at the record saved above (the first one with wholeDataSet).
          grid.RestoreGridPosition();
          do {
            LoadRow(*madeList);
            ds.Next();
          } while (!ds.Eof() && !EndOfInput);
          if (grid.AllowedOperations.Contains(alopAppendX)) {
            // From here on the position is not restored: the data set stays on the last
            // appended record (or where the walk ended).
            insertMode = true;
            appendMode = true;
            InsertImportedRows(appendMode);
          }
        }
        break;
      }
      case gstRecordBookmarks: {
        const TColumnsXList& columns = grid.VisibleColumnList();
        useColumns(columns);
        if (insertMode) {
          InsertImportedRows(appendMode);
        } else {
          std::vector<TBookmark> records;
          for (int i = 0; i < selection.Rows().Count(); ++i) records.push_back(selection.Rows()[i]);
          for (TBookmark b : records) {
            ds.GotoBookmark(b);
            LoadRow(columns);
          }
        }
        break;
      }
      case gstRectangle: {
        const TDBGridXSelectionRect& rect = selection.Rect();
        madeList = VisibleColumnsOfRect(grid, rect);
        useColumns(*madeList);
        if (insertMode) {
          InsertImportedRows(appendMode);
        } else {
          ForEachRecordOfRect(ds, rect, [&] { LoadRow(*madeList); });
        }
        break;
      }
      case gstColumns:
      case gstAll: {
        const TColumnsXList& columns =
            selection.SelectionType() == gstColumns ? selection.Columns() : grid.VisibleColumnList();
        useColumns(columns);
        if (insertMode) {
          InsertImportedRows(appendMode);
        } else {
          for (ds.First(); !ds.Eof(); ds.Next()) LoadRow(columns);
        }
        break;
      }
      default:
        break;  // an unknown kind reads nothing
    }
  } catch (...) {
    try {
      closing();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  closing();
  EndInput();
}
