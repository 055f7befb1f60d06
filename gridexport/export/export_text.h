#pragma once
// Plain-text exporters.
//
// TDBGridXExportAsText writes the exported rows as lines of tab-separated values:
// the title line (with dgTitles), one line per record, one line per footer row. Lines are
// joined by CR LF (no line end before the first line or after the last); values are
// joined by TAB and written unchanged, a TAB, CR or LF inside a value included.
//
// TDBGridXExportAsCSV writes the same lines with the separator it copied from
// CsvFieldDelimiter when it was constructed, and every value (titles, cells and footers
// alike) in double quotes, with each double quote inside doubled.
//
// Both write every byte through WriteRawString: ANSI text as the grid gives it.

#include "gridexport/export/export_driver.h"

// The CSV separator; a CSV exporter takes it when it is constructed.
extern char CsvFieldDelimiter;

class TDBGridXExportAsText : public TDBGridXExport {
 public:
  static const TDBGridXExportClass& Class() {
    return ExportClassOf<TDBGridXExportAsText>("TDBGridXExportAsText");
  }

  void BeginDocument() override {}
  void EndDocument() override {}
  // The title captions, each but the last followed by TAB; the first-cell flag is left alone.
  void EmitTitleRow(const TColumnsXList& columns) override;
  // StartLine, first-cell flag set, then the base data row.
  void EmitDataRow(const TColumnsXList& columns) override;
  void EmitDataCell(TColumnX& column, TColCellParamsX& params) override;
  // StartLine, first-cell flag set, then the base footer row.
  void EmitFooterRow(const TColumnsXList& columns, int footerRow) override;
  void EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background, TAlignment alignment,
                      const AnsiString& text) override;
  // First-line flag set, then the base driver.
  void ExportRowsToStream(TStream& stream, bool wholeDataSet) override;

  // The line end before every line but the run's first.
  virtual void StartLine();
  // The separator before every value of a data or footer line but its first. It goes out
  // together with the value that follows it, in one write (WriteCellValue).
  virtual void StartCell();

 protected:
  // Writes a cell's value, preceded by the separator that StartCell left pending.
  void WriteCellValue(const AnsiString& value);

  bool FirstLine = false;
  bool FirstCell = false;
  AnsiString CellPrefix;  // the pending separator: empty or one byte

 private:
  AnsiString cell_;  // reused for every separator and value written together
};

class TDBGridXExportAsCSV : public TDBGridXExportAsText {
 public:
  TDBGridXExportAsCSV() : Separator(CsvFieldDelimiter) {}
  static const TDBGridXExportClass& Class() {
    return ExportClassOf<TDBGridXExportAsCSV>("TDBGridXExportAsCSV");
  }

  void EmitTitleRow(const TColumnsXList& columns) override;
  void EmitDataCell(TColumnX& column, TColCellParamsX& params) override;
  void EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background, TAlignment alignment,
                      const AnsiString& text) override;
  void StartCell() override;

  char Separator;

 protected:
  // Writes the pending separator and the value in double quotes, each double quote in it
  // doubled, as one string.
  void WriteQuoted(const AnsiString& value);

 private:
  AnsiString quoted_;  // reused for every value
};
