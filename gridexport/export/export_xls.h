#pragma once
// The Excel sheet exporter: one worksheet as a bare stream of BIFF records, without a
// container or workbook records:
//   BOF, CODEPAGE (1251, so that readers know the text's code page), one cell record per
//   exported cell, EOF.
// Every title, data and footer row is one sheet row with one cell per exported column.
// Integer fields become RK records (NUMBER beyond the RK range), floating-point and decimal
// fields NUMBER, nulls and columns without a field BLANK, everything else LABEL holding the
// cell's ANSI text. Sum and count footers are written as NUMBER from the footer totals.
//
// Limits: a sheet holds at most 65,536 rows (title, records and footers together) and 256
// columns (the columns of an Excel 97-2003 sheet; readers refuse more). A run that would pass
// either raises EXlsSheetLimitError before BOF is written, the records counted without moving
// the data set; the message gives the sheet rows the run needs and, when a title or footer
// row adds to them, the records among them (the number the user sees counted): "this export
// has 65,537 (65,536 records and the title row)". A LABEL text longer than 65,527 bytes is
// cut to 65,527 bytes. No record is ever written with a field that overflows: should the run
// write more cells than it counted (an event handler adding records), the record that would
// not fit raises the same error.

#include <cstdint>
#include <initializer_list>

#include "gridexport/export/export_driver.h"
#include "platform/core/exceptions.h"

// A run that does not fit an Excel sheet.
class EXlsSheetLimitError : public Exception {
 public:
  using Exception::Exception;
};

class TDBGridXExportAsXLS : public TDBGridXExport {
 public:
  static const TDBGridXExportClass& Class() {
    return ExportClassOf<TDBGridXExportAsXLS>("TDBGridXExportAsXLS");
  }

  // The sheet's limits.
  static constexpr std::int64_t kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;
  static constexpr size_t kMaxLabelBytes = 65527;  // 8 + n must fit the 16-bit length

  // Checks the sheet's limits, then writes BOF and CODEPAGE.
  void BeginDocument() override;
  // Writes EOF.
  void EndDocument() override;
  // One LABEL per column with its title caption.
  void EmitTitleRow(const TColumnsXList& columns) override;
  // One cell record chosen by the column's kind and field type.
  void EmitDataCell(TColumnX& column, TColCellParamsX& params) override;
  // NUMBER with the total for a sum or count footer, else LABEL with the text.
  void EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background, TAlignment alignment,
                      const AnsiString& text) override;
  // Position to row 0, column 0, then the base driver.
  void ExportRowsToStream(TStream& stream, bool wholeDataSet) override;

  // Cell records at the current position; each moves the position on.
  void WriteLabelCell(const AnsiString& text);
  void WriteNumberCell(double value);
  // RK for -536,870,912 to 536,870,911, else NUMBER.
  void WriteRkCell(std::int32_t value);
  void WriteBlankCell();
  // Writes the 16-bit words of a record head, each low byte first, with the plain write.
  static void WriteWords(TStream& stream, std::initializer_list<std::uint16_t> words);
  // The next column, or the first column of the next row after the last exported column.
  void AdvanceCellPosition();

  // The RK value of an integer in the RK range: the integer shifted left by two, OR 2.
  static std::uint32_t RkValue(std::int32_t value);
  static bool FitsRk(std::int32_t value) { return value >= -536870912 && value <= 536870911; }

 protected:
  // The position of the next cell record. Kept wider than the records' 16-bit fields so
  // that a position past the sheet's end is seen, never wrapped.
  std::int64_t RowNumber = 0;
  std::int64_t ColumnNumber = 0;

 private:
  // The number of records the run will write, counted without moving the data set.
  std::int64_t CountRecords() const;
  // Raises when the current position lies outside the sheet.
  void CheckPosition() const;
  // A cell record's head: id, length, row, column, XF index.
  void WriteCellHead(std::uint16_t id, std::uint16_t length, std::uint16_t xf);

  bool wholeDataSet_ = false;
};
