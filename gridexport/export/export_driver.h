#pragma once
// The exporter family's base: TDBGridXExport holds the state of one export run and owns the
// driver ExportRowsToStream, which chooses the records and columns by the grid's selection
// (or all of them), walks the grid's data set, builds each data cell's parameters and calls
// the format's virtual operations in a fixed order:
//   BeginDocument; EmitTitleRow (with dgTitles); per record EmitDataRow, which calls
//   EmitDataCell per column; per footer row EmitFooterRow, which calls EmitFooterCell per
//   column; then, after the grid position is restored and only when nothing failed,
//   EndDocument.
// A run with the selection kind gstNon (and not the whole data set) writes nothing and
// calls nothing. Every run disables the data set's controls and saves the grid position,
// and restores and enables them again whatever happens.
//
// Exporters are made through their class value (the factory), serve one run and are freed
// by the entry points ExportGridToStream and ExportGridToFile.
//
// The driver and the data rows are in export_driver.cpp, the footer rows and their values
// in export_footer_values.cpp.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/currency.h"
#include "platform/core/streams.h"
#include "platform/grid/dbgridx.h"

class TDBGridXExport;

// A class of the exporter family as a value: creates an exporter of that class.
struct TDBGridXExportClass {
  const char* ClassName;
  std::unique_ptr<TDBGridXExport> (*Create)();
};

// The class value of an exporter class T.
template <class T>
const TDBGridXExportClass& ExportClassOf(const char* name) {
  static const TDBGridXExportClass cls{name, [] { return std::unique_ptr<TDBGridXExport>(new T()); }};
  return cls;
}

// Footer accumulators: one fixed-point value per footer row and exported column, the entry
// of footer row r and column position c at r * N + c.
using TFooterValues = std::vector<Currency>;

class TDBGridXExport {
 public:
  TDBGridXExport() = default;
  TDBGridXExport(const TDBGridXExport&) = delete;
  TDBGridXExport& operator=(const TDBGridXExport&) = delete;
  virtual ~TDBGridXExport() = default;

  // The state of one run.
  TColCellParamsX CellParams;             // refilled for every data cell
  TCustomDBGridX* Grid = nullptr;          // set by the entry point; not owned
  const TColumnsXList* ExportColumns = nullptr;  // valid from before BeginDocument to the last footer row
  TStream* Stream = nullptr;               // the target of the running export; not owned
  TFooterValues FooterTotals;

  // ---- the format's operations, in calling order ----
  virtual void BeginDocument() {}
  virtual void EndDocument() {}
  virtual void EmitTitleRow(const TColumnsXList& columns) { (void)columns; }
  // The data row: per column, fills CellParams (with both cell events) and calls EmitDataCell.
  virtual void EmitDataRow(const TColumnsXList& columns);
  virtual void EmitDataCell(TColumnX& column, TColCellParamsX& params) {
    (void)column;
    (void)params;
  }
  // The footer row: per column, the footer's font, colour, alignment and text (after the
  // grid's footer event), handed to EmitFooterCell.
  virtual void EmitFooterRow(const TColumnsXList& columns, int footerRow);
  virtual void EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background,
                              TAlignment alignment, const AnsiString& text) {
    (void)dataCol, (void)row, (void)column, (void)font, (void)background, (void)alignment, (void)text;
  }
  // The driver.
  virtual void ExportRowsToStream(TStream& stream, bool wholeDataSet);
  // Runs ExportRowsToStream on a TReplacementFileStream over fileName and commits it only
  // when the run completed: what that guarantees for the file (a run that raises leaves it as
  // it was, or absent; a completed one changes nothing but its contents) is stated once, in
  // platform/core/file_replacement/replacement_file.h. The stream is opened before the run
  // starts, so a name that cannot be written is refused before anything is exported. A
  // completed export that left a file it could not remove (the backup of the old bytes) says
  // so, naming it, in a warning message dialog with an OK button.
  virtual void ExportRowsToFile(const std::string& fileName, bool wholeDataSet);

  // ---- footer values ----
  // Adds the current record to FooterTotals (sums of non-null values, counts of records).
  void AccumulateFooterValues();
  // The text of an accumulated sum or count (empty for other kinds).
  AnsiString FormatFooterValue(int row, int col) const;

 protected:
  // The footer field of a footer in a column: by the footer's FieldName, else the column's.
  TField* FooterField(const TColumnFooterX& footer, const TColumnX& column) const;
};

// Entry points: create an exporter of the class, set its grid, run it, free it.
void ExportGridToStream(const TDBGridXExportClass& exporterClass, TCustomDBGridX& grid, TStream& stream,
                        bool wholeDataSet);
void ExportGridToFile(const TDBGridXExportClass& exporterClass, TCustomDBGridX& grid, const std::string& fileName,
                      bool wholeDataSet);

// Writes the bytes of s as they are (no terminator, length or conversion) with the stream's
// plain write; an empty s writes nothing.
void WriteRawString(TStream& stream, const AnsiString& s);
