#include "gridexport/edit/vcldbif.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/data/data_set.h"

const TVCLDBIFHeader VCLDBIFHeaderTemplate{{'V', 'C', 'L', 'D', 'B', 'I', 'F'}, 1, 0};

namespace {

constexpr unsigned char kTagEnd = 0;
constexpr unsigned char kTagUnassigned = 1;
constexpr unsigned char kTagNull = 2;
constexpr unsigned char kTagInteger = 3;
constexpr unsigned char kTagDouble = 4;
constexpr unsigned char kTagText = 5;
constexpr unsigned char kTagBytes = 6;

[[noreturn]] void FormatError() { throw Exception(kVCLDBIFFormatError); }

// Reads exactly count bytes or raises the format error.
void ReadExactly(TStream& stream, void* buffer, std::int64_t count) {
  if (stream.Read(buffer, count) != count) FormatError();
}

// The value's tag by the field's data type (for a value that is not null).
unsigned char TagOf(TFieldType type) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
      return kTagInteger;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      return kTagDouble;
    case ftString: case ftFixedChar: case ftMemo: case ftOraClob: case ftGuid: case ftBoolean: case ftLargeint:
      return kTagText;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftWideString:
      return kTagBytes;
    default:  // ftUnknown, ftCursor, ftADT, ftArray, ftReference, ftDataSet, ftVariant, ftInterface, ftIDispatch
      return kTagUnassigned;
  }
}

// The field that carries a column's value: its own, or for a lookup field the key field
// of the same data set (the whole KeyFields text as one name). Null for a column without a
// field; raises the data layer's error when the key field is missing.
TField* ValueField(const TColumnX& column) {
  TField* field = column.Field();
  if (field && field->FieldKind == fkLookup) return &field->DataSet()->FieldByName(field->KeyFields);
  return field;
}

}  // namespace

// ---- writer ----------------------------------------------------------------------------

void TDBGridXExportAsVCLDBIF::BeginDocument() {
  TVCLDBIFHeader header = VCLDBIFHeaderTemplate;
  header.ColumnCount = ExportColumns->Count();
  unsigned char bytes[sizeof(TVCLDBIFHeader)];
  std::memcpy(bytes, header.Signature, sizeof header.Signature);
  bytes[7] = header.Version;
  StoreI32LE(bytes + 8, header.ColumnCount);
  Stream->WriteBuffer(bytes, sizeof bytes);
  for (TColumnX* c : *ExportColumns) {
    const unsigned char entry[2] = {static_cast<unsigned char>(c->Visible() ? 1 : 0), 0};
    Stream->WriteBuffer(entry, sizeof entry);
  }
}

void TDBGridXExportAsVCLDBIF::EndDocument() {
  const unsigned char end = kTagEnd;
  Stream->WriteBuffer(&end, 1);
}

void TDBGridXExportAsVCLDBIF::EmitDataCell(TColumnX& column, TColCellParamsX& params) {
  (void)params;
  TField* field = ValueField(column);
  const unsigned char tag = !field ? kTagUnassigned : field->IsNull() ? kTagNull : TagOf(field->DataType());
  unsigned char bytes[9] = {tag};
  switch (tag) {
    case kTagInteger:
      StoreI32LE(bytes + 1, field->AsInteger());
      Stream->WriteBuffer(bytes, 5);
      break;
    case kTagDouble:
      StoreF64LE(bytes + 1, field->AsFloat());
      Stream->WriteBuffer(bytes, 9);
      break;
    case kTagText:
    case kTagBytes: {
      const AnsiString s = field->AsString();
      if (s.size() > static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw EWriteError("Value of field '" + AnsiToUtf8(field->FieldName) + "' is too long to copy");
      }
      StoreU32LE(bytes + 1, static_cast<std::uint32_t>(s.size()));
      Stream->WriteBuffer(bytes, 5);
      WriteRawString(*Stream, s);
      break;
    }
    default:  // unassigned, null: the tag alone
      Stream->WriteBuffer(bytes, 1);
  }
}

// ---- reader ----------------------------------------------------------------------------

void TDBGridXImportAsVCLDBIF::ImportRowsFromStream(TStream& stream, bool wholeDataSet) {
  IgnoreAllErrors = false;
  TDBGridXImport::ImportRowsFromStream(stream, wholeDataSet);
}

void TDBGridXImportAsVCLDBIF::ReadPrefix() {
  unsigned char bytes[sizeof(TVCLDBIFHeader)];
  ReadExactly(*Stream, bytes, sizeof bytes);
  std::memcpy(Header.Signature, bytes, sizeof Header.Signature);
  Header.Version = bytes[7];  // any version reads as version 1
  Header.ColumnCount = LoadI32LE(bytes + 8);
  if (std::memcmp(Header.Signature, VCLDBIFHeaderTemplate.Signature, sizeof Header.Signature) != 0) FormatError();

  // Column entries: a visible flag and a 0-terminated name each, passed over; values reach
  // the target columns by position alone.
  for (std::int32_t i = 0; i < Header.ColumnCount; ++i) {
    char c;
    ReadExactly(*Stream, &c, 1);
    do ReadExactly(*Stream, &c, 1);
    while (c != 0);
  }

  if (Header.ColumnCount <= 0) {
    // A record of no values would consume nothing: the first value, whatever its tag,
    // ends the input.
    char tag;
    ReadExactly(*Stream, &tag, 1);
    CurrentValue = Variant();
    EndOfInput = true;
    return;
  }
  ReadNextValue();
}

void TDBGridXImportAsVCLDBIF::ReadNextValue() {
  if (EndOfInput) return;
  unsigned char tag;
  ReadExactly(*Stream, &tag, 1);
  CurrentValue = Variant();
  unsigned char bytes[8];
  switch (tag) {
    case kTagEnd:
      EndOfInput = true;
      break;
    case kTagNull:
      CurrentValue = Variant::Null();
      break;
    case kTagInteger:
      ReadExactly(*Stream, bytes, 4);
      CurrentValue = Variant::FromInteger(LoadI32LE(bytes));
      break;
    case kTagDouble:
      ReadExactly(*Stream, bytes, 8);
      CurrentValue = Variant::FromDouble(LoadF64LE(bytes));
      break;
    case kTagText:
    case kTagBytes: {
      ReadExactly(*Stream, bytes, 4);
      const std::int32_t length = LoadI32LE(bytes);
      AnsiString s;
      // Read in pieces, so that a length larger than the input costs no memory before the
      // short read shows it.
      constexpr std::int32_t kPiece = 65536;
      for (std::int32_t left = length; left > 0;) {
        const std::int32_t n = std::min(left, kPiece);
        const size_t at = s.size();
        s.resize(at + static_cast<size_t>(n));
        ReadExactly(*Stream, s.data() + at, n);
        left -= n;
      }
      CurrentValue = Variant::FromString(std::move(s));
      break;
    }
    default:  // 1 (unassigned) and 7 to 255: no value, nothing more to read
      break;
  }
}

void TDBGridXImportAsVCLDBIF::LoadRow(const TColumnsXList& columns) {
  // Once the input has ended nothing is read or stored, so the rest of the record is
  // passed over at once.
  for (std::int32_t i = 0; i < Header.ColumnCount && !EndOfInput; ++i) {
    LoadCell(i < columns.Count() ? &columns[i] : nullptr);
  }
}

void TDBGridXImportAsVCLDBIF::LoadCell(TColumnX* column) {
  if (!CurrentValue.IsEmpty() && column && column->CanModify()) {
    TField* target = ValueField(*column);
    TDataSet& ds = *target->DataSet();
    if (ds.CanModify()) {
      ds.Edit();
      if (ds.State() == dsEdit || ds.State() == dsInsert) {
        StoreUnderErrorRule(IgnoreAllErrors, [&] { target->SetValue(CurrentValue); });
      }
    }
  }
  ReadNextValue();
}
