#pragma once
// "VCLDBIF", the grid's own clipboard format: typed field values of grid rows, so that a
// paste stores values instead of parsing display text. For a lookup column it carries the
// key, not the text shown.
//
// The bytes (numbers little-endian, no gaps):
//   header      "VCLDBIF", version byte 1, column count (signed 32-bit)
//   per column  visible flag (1 or 0), field name (8-bit text and a 0 byte; written empty)
//   records     per record one tagged value per column, in column order
//   end tag     one 0 byte; nothing follows
// A tagged value is a tag byte and its payload:
//   0 end of data; 1 unassigned (a paste leaves the field as it is); 2 null;
//   3 signed 32-bit integer; 4 IEEE double (dates as OLE Automation days);
//   5 text: signed 32-bit length n and n ANSI bytes; 6 raw bytes: as 5.
// The writer's tag by field type: integers 3; floats, currency, BCD, dates and times 4;
// strings, memos, GUIDs, booleans (the field's own text) and large integers (digits) 5;
// bytes, blobs and wide strings (as ANSI text) 6; other types, and columns without a
// field, 1; a null value 2 whatever the type.

#include <cstdint>

#include "gridexport/export/export_driver.h"
#include "gridexport/import/import_driver.h"
#include "platform/data/variant.h"

// The 12 header bytes, in stream order.
struct TVCLDBIFHeader {
  char Signature[7];
  std::uint8_t Version;
  std::int32_t ColumnCount;
};
static_assert(sizeof(TVCLDBIFHeader) == 12);

// The writer's header template: the signature and version 1; the count is set per export.
extern const TVCLDBIFHeader VCLDBIFHeaderTemplate;

// The format error of the reader.
inline constexpr const char* kVCLDBIFFormatError = "TDBGridXImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format";

class TDBGridXExportAsVCLDBIF : public TDBGridXExport {
 public:
  static const TDBGridXExportClass& Class() {
    return ExportClassOf<TDBGridXExportAsVCLDBIF>("TDBGridXExportAsVCLDBIF");
  }

  // The header (count: every exported column, hidden ones included) and the column entries.
  void BeginDocument() override;
  // The end tag.
  void EndDocument() override;
  // One tagged value for the column on the current record; params are not read.
  void EmitDataCell(TColumnX& column, TColCellParamsX& params) override;
};

class TDBGridXImportAsVCLDBIF : public TDBGridXImport {
 public:
  static const TDBGridXImportClass& Class() {
    return ImportClassOf<TDBGridXImportAsVCLDBIF>("TDBGridXImportAsVCLDBIF");
  }

  TVCLDBIFHeader Header{};       // as read
  bool IgnoreAllErrors = false;  // the store-error rule's ignore-all flag
  // The value read last and not yet stored: unassigned, null, integer, double or string.
  Variant CurrentValue;

  // Reads and checks the header, passes over the column entries and reads the first value.
  // A header that declares no columns ends the input there (whatever the first value is).
  void ReadPrefix() override;
  // Consumes one record (the header's count of values): value i goes to target column i,
  // values past the target list are dropped, target columns past the count are left alone.
  void LoadRow(const TColumnsXList& columns) override;
  // Stores CurrentValue into the column's field where allowed (under the store-error rule),
  // then reads the next value. An unassigned value, no column or a column or data set that
  // cannot be modified store nothing, silently.
  void LoadCell(TColumnX* column) override;
  // Clears IgnoreAllErrors, then runs the base driver.
  void ImportRowsFromStream(TStream& stream, bool wholeDataSet) override;

  // Reads one tagged value into CurrentValue; the end tag sets EndOfInput, after which
  // nothing more is read. Tags 7 to 255 carry nothing (the next byte is the next tag).
  void ReadNextValue();
};
