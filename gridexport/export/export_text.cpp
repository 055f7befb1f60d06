/*
 * Writes the exported rows as tab-separated text or as quoted CSV. ExportRowsToStream resets the
 * line state and then runs the base driver. Each title, data or footer line opens with StartLine.
 * Each data or footer value opens with StartCell, which leaves the separator pending in
 * CellPrefix, and the value write then sends separator and value out together. CSV reuses the text
 * line handling and replaces only the separator and the quoting.
 */
#include "gridexport/export/export_text.h"

char CsvFieldDelimiter = ';';

namespace {
const AnsiString kLineEnd = "\r\n";
const AnsiString kTab = "\t";

// Appends value to out in double quotes, each double quote in it doubled.
void AppendQuoted(AnsiString& out, const AnsiString& value) {
  out += '"';
  size_t from = 0;
  // Each quote found is copied with the text before it and then doubled: for a"b, q is 1, "a and
  // one more quote are appended, from becomes 2, and the tail b follows, giving "a""b".
  for (size_t q = value.find('"'); q != AnsiString::npos; q = value.find('"', q + 1)) {
    out.append(value, from, q + 1 - from);
    out += '"';
    from = q + 1;
  }
  out.append(value, from, AnsiString::npos);
  out += '"';
}
}  // namespace

// ---- TDBGridXExportAsText --------------------------------------------------------------

void TDBGridXExportAsText::ExportRowsToStream(TStream& stream, bool wholeDataSet) {
  FirstLine = true;
  // Without this, a separator pending from an earlier run would prefix this run's first value.
  CellPrefix.clear();
  TDBGridXExport::ExportRowsToStream(stream, wholeDataSet);
}

void TDBGridXExportAsText::StartLine() {
  // The run's first line gets no line end, so the output never starts with CR LF.
  if (FirstLine) {
    FirstLine = false;
    return;
  }
  WriteRawString(*Stream, kLineEnd);
}

void TDBGridXExportAsText::StartCell() {
  if (FirstCell) {
    FirstCell = false;
    return;
  }
  CellPrefix = kTab;
}

void TDBGridXExportAsText::WriteCellValue(const AnsiString& value) {
  // With no separator pending, the value is written as it is, without copying it into cell_.
  if (CellPrefix.empty()) {
    WriteRawString(*Stream, value);
    return;
  }
  cell_.assign(CellPrefix).append(value);
  CellPrefix.clear();
  WriteRawString(*Stream, cell_);
}

void TDBGridXExportAsText::EmitTitleRow(const TColumnsXList& columns) {
  StartLine();
  const int n = columns.Count();
  for (int i = 0; i < n; ++i) {
    AnsiString s = columns.Item(i).Title().Caption();
    // Title separators go out with each caption instead of through StartCell, so the first-cell
    // flag is left unchanged.
    if (i + 1 < n) s += '\t';
    WriteRawString(*Stream, s);
  }
}

void TDBGridXExportAsText::EmitDataRow(const TColumnsXList& columns) {
  StartLine();
  FirstCell = true;
  TDBGridXExport::EmitDataRow(columns);
}

void TDBGridXExportAsText::EmitDataCell(TColumnX&, TColCellParamsX& params) {
  StartCell();
  WriteCellValue(params.Text);
}

void TDBGridXExportAsText::EmitFooterRow(const TColumnsXList& columns, int footerRow) {
  StartLine();
  FirstCell = true;
  TDBGridXExport::EmitFooterRow(columns, footerRow);
}

void TDBGridXExportAsText::EmitFooterCell(int, int, TColumnX&, TFont&, TColor, TAlignment, const AnsiString& text) {
  StartCell();
  WriteCellValue(text);
}

// ---- TDBGridXExportAsCSV ---------------------------------------------------------------

void TDBGridXExportAsCSV::WriteQuoted(const AnsiString& value) {
  // The buffer starts with the pending separator, so separator, quotes and value make a single
  // write.
  quoted_.assign(CellPrefix);
  CellPrefix.clear();
  AppendQuoted(quoted_, value);
  WriteRawString(*Stream, quoted_);
}

void TDBGridXExportAsCSV::StartCell() {
  if (FirstCell) {
    FirstCell = false;
    return;
  }
  CellPrefix.assign(1, Separator);
}

void TDBGridXExportAsCSV::EmitTitleRow(const TColumnsXList& columns) {
  StartLine();
  const int n = columns.Count();
  for (int i = 0; i < n; ++i) {
    quoted_.clear();
    AppendQuoted(quoted_, columns.Item(i).Title().Caption());
    if (i + 1 < n) quoted_ += Separator;
    WriteRawString(*Stream, quoted_);
  }
}

void TDBGridXExportAsCSV::EmitDataCell(TColumnX&, TColCellParamsX& params) {
  StartCell();
  WriteQuoted(params.Text);
}

void TDBGridXExportAsCSV::EmitFooterCell(int, int, TColumnX&, TFont&, TColor, TAlignment, const AnsiString& text) {
  StartCell();
  WriteQuoted(text);
}
