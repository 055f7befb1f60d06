#include <optional>

#include "gridexport/export/export_driver.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_replacement/replacement_file.h"
#include "platform/core/scope_exit.h"
#include "platform/data/disabled_controls_scope.h"

void WriteRawString(TStream& stream, const AnsiString& s) {
  if (!s.empty()) stream.Write(s.data(), static_cast<std::int64_t>(s.size()));
}

void ExportGridToStream(const TDBGridXExportClass& exporterClass, TCustomDBGridX& grid, TStream& stream,
                        bool wholeDataSet) {
  std::unique_ptr<TDBGridXExport> exporter = exporterClass.Create();
  exporter->Grid = &grid;
  exporter->ExportRowsToStream(stream, wholeDataSet);
}

void ExportGridToFile(const TDBGridXExportClass& exporterClass, TCustomDBGridX& grid, const std::string& fileName,
                      bool wholeDataSet) {
  std::unique_ptr<TDBGridXExport> exporter = exporterClass.Create();
  exporter->Grid = &grid;
  exporter->ExportRowsToFile(fileName, wholeDataSet);
}

void TDBGridXExport::ExportRowsToFile(const std::string& fileName, bool wholeDataSet) {
  // The rows reach the file only when the run completed (the guarantee:
  // platform/core/file_replacement/replacement_file.h).
  TReplacementFileStream file(fileName);
  ExportRowsToStream(file, wholeDataSet);
  file.Commit();
  // The export succeeded; what it could not clean up (a backup of the old bytes) is named.
  if (!file.Warning().empty()) MessageDlg(file.Warning(), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

namespace {

// The records of one run, in order, for the selection kind.
void WalkRecords(TDBGridXExport& exporter, TDataSet& ds, const TDBGridXSelection& selection, TDBGridXSelectionType kind,
                 const TColumnsXList& columns) {
  auto write = [&] {
    exporter.EmitDataRow(columns);
    exporter.AccumulateFooterValues();
  };
  switch (kind) {
    case gstRecordBookmarks: {
      const TBMListX& rows = selection.Rows();
      const int count = rows.Count();  // taken once, before the first record
      for (int i = 0; i < count; ++i) {
        ds.GotoBookmark(rows[i]);
        write();
      }
      break;
    }
    case gstRectangle: ForEachRecordOfRect(ds, selection.Rect(), write); break;
    default:  // gstColumns, gstAll
      for (ds.First(); !ds.Eof(); ds.Next()) write();
  }
}

}  // namespace

void TDBGridXExport::ExportRowsToStream(TStream& stream, bool wholeDataSet) {
  Stream = &stream;
  const TDBGridXSelection& selection = Grid->Selection();
  const TDBGridXSelectionType kind = wholeDataSet ? gstAll : selection.SelectionType();
  if (kind == gstNon) return;

  TDataSet& ds = *Grid->DataSet();
  {
    // The controls are enabled again, and before that the position restored, however the
    // run ends; EndDocument comes after both, only when nothing failed. A failure of the
    // clean-up is reported only when the run itself succeeded.
    DisabledControlsScope quiet(ds);
    Grid->SaveGridPosition();

    // The exported column list, made for the run from the grid's visible columns, the
    // selection's columns or the rectangle's, and released before the position is restored.
    // A copy, so that it stays as it was chosen while event handlers run, even one that
    // changes the grid's selection or its columns' visibility.
    std::optional<TColumnsXList> madeList;
    ScopeExit restorePosition([&] {
      ExportColumns = nullptr;
      madeList.reset();
      Grid->RestoreGridPosition();
    });

    switch (kind) {
      case gstRectangle: madeList.emplace(VisibleColumnsOfRect(*Grid, selection.Rect())); break;
      case gstColumns: madeList.emplace(selection.Columns()); break;
      default: madeList.emplace(Grid->VisibleColumnList());
    }
    const TColumnsXList* columns = &*madeList;
    ExportColumns = columns;
    FooterTotals.assign(static_cast<size_t>(Grid->FooterRowCount) * static_cast<size_t>(columns->Count()), Currency{});

    BeginDocument();
    if (Grid->Options.Contains(dgTitles)) EmitTitleRow(*columns);
    WalkRecords(*this, ds, selection, kind, *columns);
    for (int r = 0; r < Grid->FooterRowCount; ++r) EmitFooterRow(*columns, r);
  }
  EndDocument();
}

void TDBGridXExport::EmitDataRow(const TColumnsXList& columns) {
  TFont font;  // the row's working font, reused for every cell
  for (TColumnX* c : columns) {
    font = c->Font();
    TColor background = c->Color();  // kept apart from the parameters for the grid's handler
    CellParams.Row = -1;
    CellParams.DataCol = -1;
    CellParams.State = {};
    CellParams.Font = &font;
    CellParams.Background = background;
    CellParams.Alignment = c->Alignment();
    CellParams.ImageIndex = c->ImageIndex();
    CellParams.Text = c->DisplayText();
    CellParams.CheckBoxValue = c->CheckboxState();
    if (Grid->OnGetCellParams) Grid->OnGetCellParams(*Grid, *c, font, background, {});
    if (c->OnGetCellParams) c->OnGetCellParams(*c, false, CellParams);
    // The cell's background is the grid handler's; a column handler's does not reach it.
    CellParams.Background = background;
    EmitDataCell(*c, CellParams);
  }
  CellParams.Font = nullptr;
}
