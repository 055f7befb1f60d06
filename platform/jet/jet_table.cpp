/*
 * Answers reads from a table held in memory column by column. Each per-cell method picks the
 * column with Data and checks its null bit first. It then switches on the column's storage to read
 * the matching vector or arena slice. TextBytes and CellBytes add up buffer sizes to measure
 * memory use.
 */
#include "platform/jet/jet_table.h"

#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>

#include "platform/jet/jet_value_text.h"

JetTable::JetTable(AnsiString name, std::vector<JetColumn> columns, int rows)
    : name_(std::move(name)), columns_(std::move(columns)), rows_(rows) {}

int JetTable::FindColumn(std::string_view ansiName) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // The first match wins, so with two names that differ only in case the lower index is
    // returned.
    if (AnsiSameText(columns_[i].def.Name, ansiName)) return static_cast<int>(i);
  }
  return -1;
}

std::size_t JetTable::TextBytes() const {
  std::size_t total = 0;
  for (const JetColumn& c : columns_) {
    // Only Text storage counts here; the arenas of Bytes and Decimal columns do not.
    if (c.storage == JetStorage::Text) total += c.arena.Size();
  }
  return total;
}

std::size_t JetTable::CellBytes() const {
  std::size_t total = 0;
  for (const JetColumn& c : columns_) {
    // Offsets count 2 or 4 bytes each, depending on Compact. Null and boolean bits count whole
    // 64-bit words, so 100 rows of null flags take 2 words, or 16 bytes.
    total += c.arena.Size() + c.offsets.Count() * (c.offsets.Compact() ? 2 : 4) + c.ints.size() * sizeof(c.ints[0]) +
             c.scaled.size() * sizeof(c.scaled[0]) + c.doubles.size() * sizeof(c.doubles[0]) +
             c.bools.size() * sizeof(c.bools[0]) + c.nulls.size() * sizeof(c.nulls[0]);
  }
  return total;
}

bool JetTable::SearchText(int row, int col, std::string& buffer, std::string_view& text) const {
  const JetColumn& c = Data(col);
  // The null check comes first, so the value vectors are read only for non-null cells.
  if (c.IsNull(row)) return false;
  const std::size_t r = static_cast<std::size_t>(row);
  switch (c.storage) {
    case JetStorage::Text:
    // These cells give a view into the arena and leave buffer untouched.
    case JetStorage::Decimal: text = c.Cell(row); return true;
    case JetStorage::Bytes: return false;
    case JetStorage::Int32: buffer = JetIntegerText(c.ints[r]); break;
    // Scaled values are ten-thousandths, hence 4 digits after the point.
    case JetStorage::Int64: buffer = JetScaledText(c.scaled[r], 4); break;
    case JetStorage::Double:
      // Dates, SINGLE and DOUBLE all share the doubles vector, so jetType picks the formatter. A
      // SINGLE is narrowed back to float for its own text.
      if (c.jetType == MDB_DATETIME) buffer = JetDateTimeText(c.doubles[r]);
      else if (c.jetType == MDB_FLOAT) buffer = JetFloatText(static_cast<float>(c.doubles[r]));
      else buffer = JetDoubleText(c.doubles[r]);
      break;
    case JetStorage::Boolean: buffer = JetBooleanText(c.Bool(row)); break;
  }
  // Here text views buffer, so it stays valid only while the caller leaves buffer unchanged.
  text = buffer;
  return true;
}

Variant JetTable::Value(int row, int col) const {
  const JetColumn& c = Data(col);
  if (c.IsNull(row)) return Variant::Null();
  const std::size_t r = static_cast<std::size_t>(row);
  switch (c.storage) {
    case JetStorage::Text:
    case JetStorage::Decimal: return Variant::FromString(AnsiString(c.Cell(row)));
    case JetStorage::Bytes: return Variant::FromBytes(std::string(c.Cell(row)));
    case JetStorage::Int32: return Variant::FromInteger(c.ints[r]);
    case JetStorage::Int64: return Variant::FromCurrency(Currency::FromScaled(c.scaled[r]));
    case JetStorage::Double:
      return c.jetType == MDB_DATETIME ? Variant::FromDateTime(c.doubles[r]) : Variant::FromDouble(c.doubles[r]);
    case JetStorage::Boolean: return Variant::FromBoolean(c.Bool(row));
  }
  // This is reached only for a storage value outside the listed kinds.
  return Variant::Null();
}

std::string_view JetTable::Text(int row, int col) const {
  const JetColumn& c = Data(col);
  // Bytes and Decimal cells give "" here, just like NULL; their bytes come through Value.
  if (c.storage != JetStorage::Text || c.IsNull(row)) return {};
  return c.Cell(row);
}
