#pragma once
// The layout of one row of a Jet 4 table, and the rules a sound row obeys. Every row the
// loader reads, on its own page or where a relocation pointer leads, goes through Read here.
//
// A row, first byte to last:
//   column count (2 bytes)       the columns the table had when the row was written
//   fixed part                   each fixed-size column at 2 + its fixed offset
//   variable-size data           the variable-size columns' values, one after another
//   offset table                 16-bit offsets, last to first: entry i (i = 0 .. count) lies
//                                2 * i bytes before the count; entry i is where variable-size
//                                column slot i starts, entry count where the data ends
//   variable-size column count   (2 bytes)
//   null mask                    one bit per column number, (column count + 7) / 8 bytes;
//                                set: the value is present (a Yes/No column's value itself)
// Access writes the variable-size count and the offset table only when the table has a
// variable-size column numbered below the row's column count. A row written before the first
// such column was added (an earlier shape of the table) ends its fixed part at its null mask,
// and its variable-size columns are NULL. Columns numbered at or beyond the row's column count
// were added after the row was written: they are NULL (Yes/No: false).
//
// The rules of a row (JetRowRule), each a damage error naming the table, the row, its page
// and the rule:
//   - the row holds at least one column, and its null mask fits in it;
//   - the offset table and its count fit between the fixed part and the null mask, the data
//     ends before the offset table, and the offsets never go down, the first not below the
//     fixed part's start: so no two columns decode the same bytes;
//   - a present fixed-size value lies within the fixed part;
//   - a present variable-size column has a slot.
// The null mask decides whether a column has a value: a NULL column's slot may hold bytes (an
// update that relocates a row carries the padding of its earlier shape along, and that can
// end inside the last slot), which are not read.
// The rules of pages, relocation pointers and long values are held by jet_row_scan.h and
// jet_long_values.h; the rules of the definition (column slots used once) by jet_table_def.h.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/little_endian.h"
#include "platform/jet/jet_table_def.h"

enum class JetRowRule : std::uint8_t {
  kSound,
  kCutShort,               // fewer bytes than a column count
  kHoldsAColumn,           // a column count of 0
  kMaskFits,               // the null mask does not fit
  kOffsetTableFits,        // the offset table or its count does not fit
  kDataBeforeOffsetTable,  // the data's end lies in the offset table
  kOffsetsInOrder,         // an offset below the one before it
  kFixedValueInRow,        // a present fixed-size value beyond the fixed part
  kPresentColumnHasSlot,   // a present variable-size column with no slot
};

// A broken rule, and the column (an index into JetTableDef::columns) for the column rules.
struct JetRowFault {
  JetRowRule rule = JetRowRule::kSound;
  std::size_t column = 0;
};

// The damage message of a broken rule ("a row's offsets are out of order"); `columnName`
// (UTF-8) for the column rules.
std::string JetRowFaultText(const JetRowFault& fault, const std::string& columnName);

class JetRowLayout {
 public:
  explicit JetRowLayout(const JetTableDef& def);

  // Reads a row's bytes [row, row + len): calls, for each column of the definition in its
  // order, sink.Null(c), sink.Value(c, bytes, size) or sink.Bool(c, value). Gives the first
  // rule the row breaks (the sink has then been called for the columns before it), or kSound.
  template <class Sink>
  JetRowFault Read(const std::uint8_t* row, std::size_t len, Sink& sink) const;

 private:
  struct Column {
    unsigned number = 0;      // its bit in the null mask
    bool boolean = false;     // a Yes/No column: its value is its bit
    bool fixed = false;       // in the fixed part
    unsigned varIndex = 0;    // variable-size: its slot in the offset table
    unsigned fixedBegin = 0;  // fixed-size: its first byte (2 + its fixed offset)
    unsigned fixedSize = 0;   // fixed-size: its bytes
  };
  std::vector<Column> columns_;
  unsigned firstVariable_ = UINT_MAX;  // the lowest number of a variable-size column
};

template <class Sink>
JetRowFault JetRowLayout::Read(const std::uint8_t* row, std::size_t len, Sink& sink) const {
  if (len < 2) return {JetRowRule::kCutShort};
  const unsigned rowColumns = LoadU16LE(row);
  if (rowColumns == 0) return {JetRowRule::kHoldsAColumn};
  const std::size_t maskSize = (rowColumns + 7) / 8;
  if (2 + maskSize > len) return {JetRowRule::kMaskFits};
  const std::uint8_t* mask = row + len - maskSize;
  std::size_t fixedEnd = len - maskSize;
  std::size_t varCount = 0;
  const std::uint8_t* varTable = nullptr;  // entry i at varTable - 2 * i
  if (rowColumns > firstVariable_) {
    // count (2 bytes) and at least the data's end (entry 0 when there are no slots)
    if (len < 2 + maskSize + 4) return {JetRowRule::kOffsetTableFits};
    varCount = LoadU16LE(row + len - maskSize - 2);
    const std::size_t tableBytes = 2 * (varCount + 1);
    if (len - maskSize - 2 < 2 + tableBytes) return {JetRowRule::kOffsetTableFits};
    varTable = row + len - maskSize - 4;
    const std::size_t tableStart = len - maskSize - 2 - tableBytes;
    if (LoadU16LE(varTable - 2 * varCount) > tableStart) return {JetRowRule::kDataBeforeOffsetTable};
    fixedEnd = LoadU16LE(varTable);
    if (fixedEnd < 2) return {JetRowRule::kOffsetsInOrder};
    for (std::size_t i = 0, at = fixedEnd; i < varCount; ++i) {
      const std::size_t next = LoadU16LE(varTable - 2 * (i + 1));
      if (next < at) return {JetRowRule::kOffsetsInOrder};
      at = next;
    }
  }
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column& col = columns_[c];
    const bool inRow = col.number < rowColumns;
    const bool bit = inRow && ((mask[col.number >> 3] >> (col.number & 7)) & 1);
    if (col.boolean) {
      sink.Bool(c, bit);
    } else if (col.fixed) {
      if (!bit) {
        sink.Null(c);
      } else if (col.fixedBegin + col.fixedSize > fixedEnd) {
        return {JetRowRule::kFixedValueInRow, c};
      } else {
        sink.Value(c, row + col.fixedBegin, col.fixedSize);
      }
    } else if (!bit) {
      sink.Null(c);
    } else if (col.varIndex < varCount) {
      const std::size_t b = LoadU16LE(varTable - 2 * col.varIndex);
      const std::size_t e = LoadU16LE(varTable - 2 * (col.varIndex + 1));
      sink.Value(c, row + b, e - b);
    } else {
      return {JetRowRule::kPresentColumnHasSlot, c};
    }
  }
  return {};
}
