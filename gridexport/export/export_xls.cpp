#include "gridexport/export/export_xls.h"

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"

namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kBlankXf = 0x0017;

// 65537 -> "65,537"
std::string GroupedDigits(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// "1 footer row", "2 footer rows"
std::string Counted(std::int64_t n, const char* what) { return GroupedDigits(n) + " " + what + (n == 1 ? "" : "s"); }

// The refusal of a run of `rows` sheet rows. `parts` says what they are made of when that is
// known and more than records alone: "65,536 records and the title row".
[[noreturn]] void RaiseTooManyRows(std::int64_t rows, const std::string& parts = {}) {
  throw EXlsSheetLimitError("An Excel sheet holds at most 65,536 rows; this export has " + GroupedDigits(rows) +
                            (parts.empty() ? "" : " (" + parts + ")") +
                            ". Export fewer rows or choose another format.");
}

// What the sheet rows of a run are: "65,535 records, the title row and 1 footer row"; empty
// when they are records only.
std::string RowParts(std::int64_t records, bool title, int footers) {
  if (!title && footers == 0) return {};
  std::string parts = Counted(records, "record");
  if (title) parts += footers > 0 ? ", the title row" : " and the title row";
  if (footers > 0) parts += " and " + Counted(footers, "footer row");
  return parts;
}

[[noreturn]] void RaiseTooManyColumns(std::int64_t columns) {
  throw EXlsSheetLimitError("An Excel sheet holds at most 256 columns; this export has " + GroupedDigits(columns) +
                            ". Export fewer columns or choose another format.");
}

// Writes bytes with the write-all operation, which raises "Stream write error" when the
// stream takes fewer.
template <size_t N>
void WriteAll(TStream& stream, const unsigned char (&bytes)[N]) {
  stream.WriteBuffer(bytes, N);
}

}  // namespace

// ---- records ---------------------------------------------------------------------------

void TDBGridXExportAsXLS::WriteWords(TStream& stream, std::initializer_list<std::uint16_t> words) {
  unsigned char bytes[16];
  size_t n = 0;
  for (std::uint16_t w : words) {
    if (n + 2 > sizeof bytes) break;  // a head has at most six words
    StoreU16LE(bytes + n, w);
    n += 2;
  }
  stream.Write(bytes, static_cast<std::int64_t>(n));
}

std::uint32_t TDBGridXExportAsXLS::RkValue(std::int32_t value) {
  return (static_cast<std::uint32_t>(value) << 2) | 2u;
}

void TDBGridXExportAsXLS::CheckPosition() const {
  if (RowNumber >= kMaxRows) RaiseTooManyRows(RowNumber + 1);
  if (ColumnNumber >= kMaxColumns) RaiseTooManyColumns(ColumnNumber + 1);
}

void TDBGridXExportAsXLS::WriteCellHead(std::uint16_t id, std::uint16_t length, std::uint16_t xf) {
  CheckPosition();
  WriteWords(*Stream, {id, length, static_cast<std::uint16_t>(RowNumber), static_cast<std::uint16_t>(ColumnNumber), xf});
}

void TDBGridXExportAsXLS::AdvanceCellPosition() {
  if (ColumnNumber == ExportColumns->Count() - 1) {
    ++RowNumber;
    ColumnNumber = 0;
  } else {
    ++ColumnNumber;
  }
}

void TDBGridXExportAsXLS::WriteLabelCell(const AnsiString& text) {
  const bool cut = text.size() > kMaxLabelBytes;
  const auto n = static_cast<std::uint16_t>(cut ? kMaxLabelBytes : text.size());
  CheckPosition();
  WriteWords(*Stream, {kLabel, static_cast<std::uint16_t>(8 + n), static_cast<std::uint16_t>(RowNumber),
                       static_cast<std::uint16_t>(ColumnNumber), 0, n});
  WriteRawString(*Stream, cut ? text.substr(0, kMaxLabelBytes) : text);
  AdvanceCellPosition();
}

void TDBGridXExportAsXLS::WriteNumberCell(double value) {
  WriteCellHead(kNumber, 14, 0);
  unsigned char bytes[8];
  StoreF64LE(bytes, value);
  WriteAll(*Stream, bytes);
  AdvanceCellPosition();
}

void TDBGridXExportAsXLS::WriteRkCell(std::int32_t value) {
  if (!FitsRk(value)) {
    WriteNumberCell(static_cast<double>(value));
    return;
  }
  WriteCellHead(kRk, 10, 0);
  unsigned char bytes[4];
  StoreU32LE(bytes, RkValue(value));
  WriteAll(*Stream, bytes);
  AdvanceCellPosition();
}

void TDBGridXExportAsXLS::WriteBlankCell() {
  WriteCellHead(kBlank, 6, kBlankXf);
  AdvanceCellPosition();
}

// ---- the run ---------------------------------------------------------------------------

void TDBGridXExportAsXLS::ExportRowsToStream(TStream& stream, bool wholeDataSet) {
  ColumnNumber = 0;
  RowNumber = 0;
  wholeDataSet_ = wholeDataSet;
  TDBGridXExport::ExportRowsToStream(stream, wholeDataSet);
}

std::int64_t TDBGridXExportAsXLS::CountRecords() const {
  const TDataSet& ds = *Grid->DataSet();
  const TDBGridXSelection& selection = Grid->Selection();
  const TDBGridXSelectionType kind = wholeDataSet_ ? gstAll : selection.SelectionType();
  // The walk's first move ends a pending insert: posted when it holds changes (one record
  // more), else cancelled (the row it shows goes away).
  const bool inserting = ds.State() == dsInsert;
  const bool insertPosted = inserting && ds.Modified();
  std::int64_t records = 0;
  switch (kind) {
    case gstRecordBookmarks:
      records = selection.Rows().Count();
      break;
    case gstRectangle: {
      // From the top record to the bottom one, or to the end when the bottom record does not
      // follow the top one; counted in display rows, which hold the pending insert's row.
      const int top = ds.DisplayRowOf(selection.Rect().TopRow());
      if (top < 0) break;  // the walk fails on its first move
      const int bottom = ds.DisplayRowOf(selection.Rect().BottomRow());
      const int last = bottom >= top ? bottom : ds.DisplayRowCount() - 1;
      records = last - top + 1;
      const int insertRow = ds.CurrentDisplayRow();
      if (inserting && !insertPosted && insertRow > top && insertRow <= last) --records;
      break;
    }
    default:  // gstColumns, gstAll
      records = ds.RecordCount() + (insertPosted ? 1 : 0);
  }
  return records;
}

void TDBGridXExportAsXLS::BeginDocument() {
  if (ExportColumns->Count() > kMaxColumns) RaiseTooManyColumns(ExportColumns->Count());
  // The refusal counts sheet rows, as the limit does, and names the records among them (the
  // number the user sees counted) when a title or footer row adds to them.
  const std::int64_t records = CountRecords();
  const bool title = Grid->Options.Contains(dgTitles);
  const std::int64_t rows = (title ? 1 : 0) + records + Grid->FooterRowCount;
  if (rows > kMaxRows) RaiseTooManyRows(rows, RowParts(records, title, Grid->FooterRowCount));
  WriteWords(*Stream, {kBof, 8, 0x0000, 0x0010, 0x0000, 0x0000});
  WriteWords(*Stream, {kCodePage, 2, static_cast<std::uint16_t>(kAnsiCodePage)});
}

void TDBGridXExportAsXLS::EndDocument() { WriteWords(*Stream, {kEof, 0}); }

void TDBGridXExportAsXLS::EmitTitleRow(const TColumnsXList& columns) {
  for (TColumnX* c : columns) WriteLabelCell(c->Title().Caption());
}

void TDBGridXExportAsXLS::EmitDataCell(TColumnX& column, TColCellParamsX& params) {
  TField* field = column.Field();
  if (!field) {
    WriteBlankCell();
  } else if (column.IsKeyPickList()) {
    WriteLabelCell(params.Text);
  } else if (field->IsNull()) {
    WriteBlankCell();
  } else {
    switch (field->DataType()) {
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
        WriteRkCell(field->AsInteger());
        break;
      case ftFloat:
      case ftCurrency:
      case ftBCD:
      case ftFMTBcd:
        WriteNumberCell(field->AsFloat());
        break;
      default:  // text, dates, booleans, large integers, memos, bytes: the cell's text
        WriteLabelCell(params.Text);
    }
  }
}

void TDBGridXExportAsXLS::EmitFooterCell(int dataCol, int row, TColumnX& column, TFont&, TColor, TAlignment,
                                         const AnsiString& text) {
  const TFooterValueType kind = column.FooterForRow(row).ValueType;
  if (kind == fvtSum || kind == fvtCount) {
    const size_t n = static_cast<size_t>(ExportColumns->Count());
    WriteNumberCell(FooterTotals[static_cast<size_t>(row) * n + static_cast<size_t>(dataCol)].ToDouble());
  } else {
    WriteLabelCell(text);
  }
}
