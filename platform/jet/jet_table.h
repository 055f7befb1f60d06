#pragma once
// One table of a Jet database, read from the file once and held in memory column by column,
// in a form made for scanning:
// - text (TEXT, MEMO, and GUIDs in their "{...}" form): the ANSI (CP1251) bytes of all the
//   column's cells one after another in one buffer, with the offset where each cell starts;
// - numbers and dates as native values, booleans one bit a cell;
// - binary values (BINARY, OLE) as bytes, like text;
// - a null flag per cell. NULL and the empty string stay distinct.
// Rows keep the table's order (the order of its data pages and of the rows on each page).
//
// Column types (Jet -> field type, value kind):
//   TEXT -> ftWideString (Size: characters), ANSI text          MEMO -> ftMemo, ANSI text in full
//   BYTE -> ftWord (0..255), varInteger                          INTEGER -> ftSmallint, varInteger
//   LONG -> ftInteger, or ftAutoInc for AutoNumber, varInteger   BOOLEAN -> ftBoolean, never null
//   CURRENCY -> ftBCD (Size 4, Precision 19), varCurrency, exact to the ten-thousandth
//   SINGLE, DOUBLE -> ftFloat, varDouble (a SINGLE widened exactly)
//   DATETIME -> ftDateTime, varDate (the OLE Automation double)
//   NUMERIC(p,s) -> ftBCD (Size s, Precision p), varCurrency, when every value fits a Currency
//     exactly (s <= 4 and p - s <= 14); otherwise ftFMTBcd whose value is its exact decimal
//     text (varString, "-123.4500" with s decimals), as no Variant kind holds it exactly.
//   BINARY -> ftVarBytes (Size: bytes), OLE -> ftBlob; varBytes
//   GUID (replication ID) -> ftGuid (Size 38), "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
//   any other Jet type -> ftVarBytes with the stored bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/data/row_source.h"
#include "platform/jet/jet_arena.h"
#include "platform/jet/jet_offsets.h"

// How one column keeps its cells.
enum class JetStorage {
  Text,     // ANSI bytes in `arena`, cell i is [offsets[i], offsets[i+1])
  Bytes,    // raw bytes, kept like text
  Decimal,  // exact decimal text of a wide NUMERIC, kept like text
  Int32,    // `ints`
  Int64,    // `scaled`: Currency, ten-thousandths
  Double,   // `doubles`: floats, doubles and dates
  Boolean,  // `bools`: bit i is cell i's value
};

struct JetColumn {
  TFieldDef def;
  int jetType = 0;  // the Jet column type (MDB_TEXT, ...)
  int scale = 0;    // NUMERIC: digits after the point
  JetStorage storage = JetStorage::Text;
  std::vector<std::uint64_t> nulls;  // bit i set: cell i is NULL
  JetArena arena;
  JetOffsets offsets;
  std::vector<std::int32_t> ints;
  std::vector<std::int64_t> scaled;
  std::vector<double> doubles;
  std::vector<std::uint64_t> bools;

  bool IsNull(int row) const { return (nulls[static_cast<std::size_t>(row) >> 6] >> (row & 63)) & 1; }
  bool Bool(int row) const { return (bools[static_cast<std::size_t>(row) >> 6] >> (row & 63)) & 1; }
  // The bytes of a cell of a Text, Bytes or Decimal column.
  std::string_view Cell(int row) const {
    std::uint32_t b = offsets[static_cast<std::size_t>(row)], e = offsets[static_cast<std::size_t>(row) + 1];
    return std::string_view(arena.Data() + b, e - b);
  }
  bool KeepsBytes() const {
    return storage == JetStorage::Text || storage == JetStorage::Bytes || storage == JetStorage::Decimal;
  }
};

class JetTable final : public TRowSource {
 public:
  JetTable(AnsiString name, std::vector<JetColumn> columns, int rows);

  const AnsiString& Name() const { return name_; }
  // The column's index by name (letter case ignored), -1 when there is none.
  int FindColumn(std::string_view ansiName) const;
  const JetColumn& Data(int col) const { return columns_[static_cast<std::size_t>(col)]; }

  // The text a search compares for a cell (see jet_value_text.h); false for NULL and for
  // binary cells, which have no text. `buffer` holds the text of non-text cells.
  bool SearchText(int row, int col, std::string& buffer, std::string_view& text) const;

  // The ANSI text bytes of all text cells (TEXT, MEMO, GUID), for measuring memory use.
  std::size_t TextBytes() const;
  // The bytes all cells take in memory: every kind of value (text and bytes with their cell
  // offsets, numbers, dates, GUIDs, NUMERICs, Yes/No bits) and the null flags.
  std::size_t CellBytes() const;

  // TRowSource
  int RowCount() const override { return rows_; }
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  const TFieldDef& Column(int col) const override { return columns_[static_cast<std::size_t>(col)].def; }
  bool IsNull(int row, int col) const override { return Data(col).IsNull(row); }
  Variant Value(int row, int col) const override;
  // TEXT, MEMO and GUID cells; "" for NULL and for the other types.
  std::string_view Text(int row, int col) const override;

 private:
  AnsiString name_;
  std::vector<JetColumn> columns_;
  int rows_ = 0;
};
