#include "platform/jet/jet_table_loader.h"

#include <glib.h>      // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>  // the column type numbers only

#include <algorithm>
#include <climits>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_load_memory.h"
#include "platform/jet/jet_load_place.h"
#include "platform/jet/jet_long_values.h"
#include "platform/jet/jet_page.h"
#include "platform/jet/jet_pointed_pages.h"
#include "platform/jet/jet_row_layout.h"
#include "platform/jet/jet_row_scan.h"
#include "platform/jet/jet_text.h"

namespace {

// Powers of ten as unsigned 128-bit values.
unsigned __int128 Pow10(int n) {
  unsigned __int128 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

std::string U128Text(unsigned __int128 v) {
  if (v == 0) return "0";
  char buf[48];
  int i = sizeof buf;
  while (v) {
    buf[--i] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  return std::string(buf + i, sizeof buf - static_cast<std::size_t>(i));
}

// How one column's values are kept.
struct ColumnPlan {
  int type = 0;
  int dataSize = -1;  // fixed-size types: the size their value must have
  bool currencyNumeric = false;
  int precision = 0;
  int scale = 0;
};

// Sets bit `i` of a bit vector that grows as rows are read.
void SetBit(std::vector<std::uint64_t>& bits, std::uint64_t i) {
  const std::size_t word = static_cast<std::size_t>(i >> 6);
  if (word >= bits.size()) bits.resize(word + 1, 0);
  bits[word] |= std::uint64_t{1} << (i & 63);
}

class Loader {
 public:
  Loader(const JetFile& file, const JetTableEntry& entry)
      : entry_(entry),
        place_(file, AnsiToUtf8(entry.name)),
        pointed_(file),
        longValues_(pointed_, place_, entry.definitionPage) {}

  std::shared_ptr<JetTable> Run(const JetTableDef& def);

  // The row layout's sink: each column's value of the row being read.
  void Null(std::size_t c) { StoreNull(c); }
  void Bool(std::size_t c, bool value) {
    if (value) SetBit(columns_[c].bools, rows_ - 1);
  }
  void Value(std::size_t c, const std::uint8_t* p, std::size_t n) { StoreValue(c, p, n); }

 private:
  [[noreturn]] void Damaged(const std::string& what) const { place_.Damaged(what); }
  void ReadDefinition(const JetTableDef& def);
  void AddToNeed(const JetColumn& col, const ColumnPlan& plan);
  // Knows what the load will take before it is taken: refuses a table that needs more memory
  // than the process can have, and reserves room for its rows.
  void PlanMemory(const JetTableDef& def, JetRowScan& scan);
  void Reserve(std::uint64_t rows);
  void ReadRows(const JetTableDef& def, JetRowScan& scan);
  void StoreValue(std::size_t c, const std::uint8_t* p, std::size_t n);
  void StoreNull(std::size_t c);

  const JetTableEntry& entry_;
  JetLoadPlace place_;
  JetPointedPages pointed_;
  JetLongValues longValues_;
  std::vector<ColumnPlan> plans_;
  std::vector<JetColumn> columns_;
  JetLoadNeed need_;
  std::uint64_t rows_ = 0;
};

std::shared_ptr<JetTable> Loader::Run(const JetTableDef& def) {
  ReadDefinition(def);
  JetRowScan scan(def, entry_.definitionPage, pointed_, place_);
  try {
    PlanMemory(def, scan);
    ReadRows(def, scan);
  } catch (const std::bad_alloc&) {
    JetLoadRanOutOfMemory(place_.Table(), JetMemoryAvailable());
  }
  for (JetColumn& col : columns_) {
    col.nulls.resize(rows_ / 64 + 1, 0);
    if (col.storage == JetStorage::Boolean) col.bools.resize(rows_ / 64 + 1, 0);
    col.arena.ShrinkToFit();
  }
  return std::make_shared<JetTable>(entry_.name, std::move(columns_), static_cast<int>(rows_));
}

void Loader::ReadRows(const JetTableDef& def, JetRowScan& scan) {
  const JetRowLayout layout(def);
  const std::uint8_t* row;
  std::size_t len;
  while (scan.Next(row, len)) {
    if (++rows_ >= INT_MAX) Damaged("it holds more rows than a table can have");
    const JetRowFault fault = layout.Read(row, len, *this);
    if (fault.rule != JetRowRule::kSound) {
      Damaged(JetRowFaultText(fault, AnsiToUtf8(def.columns[fault.column].name)));
    }
  }
}

// A sound table takes no more than its estimate; the pages' row tables give it when an upper
// bound (every page full of the smallest rows) is more than the process can have, so that a
// table is refused only for what it holds. The room made for rows then follows from them,
// never from the definition's row count alone (a hint, which Access leaves behind now and
// then: it can only make the room smaller).
void Loader::PlanMemory(const JetTableDef& def, JetRowScan& scan) {
  const std::size_t pageSize = place_.File().PageSize();
  const std::uint64_t pages = def.dataPages.size();
  const std::uint64_t smallestRow = 3 + 2;  // a column count, a mask byte and its row table entry
  const std::uint64_t rowsPerPage =
      std::min<std::uint64_t>(kJetMaxRowsOfPage, (pageSize - kJetRowTableOffset) / smallestRow);
  std::uint64_t rows = pages * rowsPerPage;
  // The pages read at once, and the pages of an encoded file kept once decoded (at most all).
  const std::uint64_t buffers = scan.BufferBytes() + (place_.File().Encoded() ? pages * pageSize : 0);
  const std::uint64_t bound = need_.Bytes(rows, pages * (pageSize - kJetRowTableOffset)) + buffers;
  const std::uint64_t available = JetMemoryAvailable();
  if (bound > available) {
    const JetPagesSurvey survey = scan.Survey();
    const std::uint64_t need = need_.Bytes(survey.rows, survey.rowBytes) + buffers;
    if (need > available) JetRefuseLoad(place_.Table(), need, available);
    rows = survey.rows;
  }
  Reserve(std::min<std::uint64_t>(rows, def.rows));
}

void Loader::Reserve(std::uint64_t rowCount) {
  const std::size_t rows = static_cast<std::size_t>(rowCount);
  for (JetColumn& col : columns_) {
    col.nulls.reserve(rows / 64 + 1);
    switch (col.storage) {
      case JetStorage::Text:
      case JetStorage::Bytes:
      case JetStorage::Decimal:
        col.offsets.Reserve(rows + 1);
        col.offsets.Push(0);
        break;
      case JetStorage::Int32: col.ints.reserve(rows); break;
      case JetStorage::Int64: col.scaled.reserve(rows); break;
      case JetStorage::Double: col.doubles.reserve(rows); break;
      case JetStorage::Boolean: col.bools.reserve(rows / 64 + 1); break;
    }
  }
}

void Loader::ReadDefinition(const JetTableDef& def) {
  for (const JetColumnDef& mc : def.columns) {
    ColumnPlan plan;
    JetColumn col;
    col.def.Name = mc.name;
    plan.type = mc.type;
    // A fixed-size column of a type without a size of its own (fixed TEXT or BINARY, types
    // this reader does not know) holds its declared number of bytes.
    plan.dataSize = mc.fixed ? static_cast<int>(mc.fixedSize) : JetFixedTypeSize(plan.type);
    col.jetType = plan.type;
    TFieldDef& def = col.def;
    switch (plan.type) {
      case MDB_TEXT:
        def.DataType = ftWideString;
        def.Size = static_cast<int>(mc.size / 2);
        col.storage = JetStorage::Text;
        break;
      case MDB_MEMO:
        def.DataType = ftMemo;
        col.storage = JetStorage::Text;
        break;
      case MDB_REPID:
        def.DataType = ftGuid;
        def.Size = 38;
        col.storage = JetStorage::Text;
        break;
      case MDB_BOOL:
        def.DataType = ftBoolean;
        col.storage = JetStorage::Boolean;
        break;
      case MDB_BYTE:
        def.DataType = ftWord;
        col.storage = JetStorage::Int32;
        break;
      case MDB_INT:
        def.DataType = ftSmallint;
        col.storage = JetStorage::Int32;
        break;
      case MDB_LONGINT:
        def.DataType = mc.autoNumber ? ftAutoInc : ftInteger;
        col.storage = JetStorage::Int32;
        break;
      case MDB_MONEY:
        def.DataType = ftBCD;
        def.Size = 4;
        def.Precision = 19;
        col.scale = 4;
        col.storage = JetStorage::Int64;
        break;
      case MDB_FLOAT:
      case MDB_DOUBLE:
        def.DataType = ftFloat;
        col.storage = JetStorage::Double;
        break;
      case MDB_DATETIME:
        def.DataType = ftDateTime;
        col.storage = JetStorage::Double;
        break;
      case MDB_NUMERIC: {
        // The definition's two bytes hold precision and scale in an order that libmdb's
        // versions read differently; the scale is never larger than the precision.
        int a = mc.precision, b = mc.scale;
        plan.precision = a > b ? a : b;
        plan.scale = a > b ? b : a;
        if (plan.precision < 1 || plan.precision > 28) {
          Damaged(Format("its NUMERIC column '%s' has the precision %d", AnsiToUtf8(mc.name).c_str(), plan.precision));
        }
        col.scale = plan.scale;
        def.Size = plan.scale;
        def.Precision = plan.precision;
        plan.currencyNumeric = plan.scale <= 4 && plan.precision - plan.scale <= 14;
        if (plan.currencyNumeric) {
          def.DataType = ftBCD;
          col.storage = JetStorage::Int64;
        } else {
          def.DataType = ftFMTBcd;
          col.storage = JetStorage::Decimal;
        }
        break;
      }
      case MDB_BINARY:
        def.DataType = ftVarBytes;
        def.Size = static_cast<int>(mc.size);
        col.storage = JetStorage::Bytes;
        break;
      case MDB_OLE:
        def.DataType = ftBlob;
        col.storage = JetStorage::Bytes;
        break;
      default:
        def.DataType = ftVarBytes;
        def.Size = static_cast<int>(mc.size);
        col.storage = JetStorage::Bytes;
        break;
    }
    AddToNeed(col, plan);
    plans_.push_back(plan);
    columns_.push_back(std::move(col));
  }
}

// What a row's cell of the column takes in memory: its null flag, and its value or the offset
// of its bytes. Text and binary values take no more bytes than the row holds; a GUID's and a
// wide NUMERIC's text take more than their bytes in the row.
void Loader::AddToNeed(const JetColumn& col, const ColumnPlan& plan) {
  constexpr std::uint64_t kCompactOffset = 16 + 1, kWideOffset = 32;  // bits a cell (jet_offsets.h)
  std::uint64_t bits = 1;
  switch (col.storage) {
    case JetStorage::Text:
      if (plan.type == MDB_REPID) bits += 38 * 8;
      bits += plan.type == MDB_TEXT || plan.type == MDB_REPID ? kCompactOffset : kWideOffset;
      need_.keepsValueBytes = true;
      need_.fixedBytes += JetArena::kFirstMapping;
      break;
    case JetStorage::Bytes:
      bits += kWideOffset;
      need_.keepsValueBytes = true;
      need_.fixedBytes += JetArena::kFirstMapping;
      break;
    case JetStorage::Decimal:
      bits += kCompactOffset + 31 * 8;  // "-" and 29 digits with a point
      need_.fixedBytes += JetArena::kFirstMapping;
      break;
    case JetStorage::Int32: bits += 32; break;
    case JetStorage::Int64:
    case JetStorage::Double: bits += 64; break;
    case JetStorage::Boolean: bits += 1; break;
  }
  need_.bitsPerRow += bits;
}

void Loader::StoreNull(std::size_t c) {
  JetColumn& col = columns_[c];
  SetBit(col.nulls, rows_ - 1);
  switch (col.storage) {
    case JetStorage::Text:
    case JetStorage::Bytes:
    case JetStorage::Decimal: col.offsets.Push(static_cast<std::uint32_t>(col.arena.Size())); break;
    case JetStorage::Int32: col.ints.push_back(0); break;
    case JetStorage::Int64: col.scaled.push_back(0); break;
    case JetStorage::Double: col.doubles.push_back(0); break;
    case JetStorage::Boolean: break;
  }
}

void Loader::StoreValue(std::size_t c, const std::uint8_t* p, std::size_t n) {
  const ColumnPlan& plan = plans_[c];
  JetColumn& col = columns_[c];
  if (plan.dataSize >= 0 && n != static_cast<std::size_t>(plan.dataSize)) Damaged("a value has the wrong size");
  auto commitText = [&col, this] {
    if (col.arena.Size() > 0xFFFFFFFFu) Damaged("its text is larger than a database can hold");
    col.offsets.Push(static_cast<std::uint32_t>(col.arena.Size()));
  };
  switch (plan.type) {
    case MDB_TEXT: {
      col.arena.Commit(DecodeJetText(p, n, col.arena.Reserve(n)));
      commitText();
      return;
    }
    case MDB_MEMO: {
      auto [data, size] = longValues_.Read(p, n);
      col.arena.Commit(DecodeJetText(data, size, col.arena.Reserve(size)));
      commitText();
      return;
    }
    case MDB_OLE: {
      auto [data, size] = longValues_.Read(p, n);
      col.arena.Append(reinterpret_cast<const char*>(data), size);
      commitText();
      return;
    }
    case MDB_REPID: {
      // snprintf ends the 38 characters with a 0 byte: room for 39, 38 of them kept.
      char* out = col.arena.Reserve(39);
      std::snprintf(out, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(LoadU32LE(p)),
                    static_cast<unsigned>(LoadU16LE(p + 4)), static_cast<unsigned>(LoadU16LE(p + 6)), p[8], p[9], p[10],
                    p[11], p[12], p[13], p[14], p[15]);
      col.arena.Commit(38);
      commitText();
      return;
    }
    case MDB_BYTE: col.ints.push_back(p[0]); return;
    case MDB_INT: col.ints.push_back(LoadI16LE(p)); return;
    case MDB_LONGINT: col.ints.push_back(LoadI32LE(p)); return;
    case MDB_MONEY: col.scaled.push_back(LoadI64LE(p)); return;
    case MDB_FLOAT: col.doubles.push_back(LoadF32LE(p)); return;
    case MDB_DOUBLE:
    case MDB_DATETIME: col.doubles.push_back(LoadF64LE(p)); return;
    case MDB_NUMERIC: {
      // A sign byte, then the unscaled magnitude as four 32-bit little-endian words, the most
      // significant word first.
      bool negative = (p[0] & 0x80) != 0;
      unsigned __int128 magnitude = 0;
      for (int w = 0; w < 4; ++w) magnitude = (magnitude << 32) | LoadU32LE(p + 1 + 4 * w);
      if (magnitude >= Pow10(plan.precision)) Damaged("a NUMERIC value has more digits than its column");
      if (plan.currencyNumeric) {
        std::int64_t v = static_cast<std::int64_t>(magnitude * Pow10(4 - plan.scale));
        col.scaled.push_back(negative ? -v : v);
      } else {
        std::string digits = U128Text(magnitude);
        if (plan.scale > 0) {
          if (digits.size() <= static_cast<std::size_t>(plan.scale)) {
            digits.insert(0, static_cast<std::size_t>(plan.scale) + 1 - digits.size(), '0');
          }
          digits.insert(digits.size() - static_cast<std::size_t>(plan.scale), ".");
        }
        if (negative && magnitude != 0) digits.insert(0, "-");
        col.arena.Append(digits.data(), digits.size());
        commitText();
      }
      return;
    }
    default:  // BINARY and types this reader does not know: the stored bytes
      col.arena.Append(reinterpret_cast<const char*>(p), n);
      commitText();
      return;
  }
}

}  // namespace

std::shared_ptr<JetTable> LoadJetTable(const JetFile& file, const JetTableEntry& entry, const JetTableDef& def) {
  return Loader(file, entry).Run(def);
}

std::shared_ptr<JetTable> LoadJetTable(const JetFile& file, const JetTableEntry& entry) {
  const std::string name = AnsiToUtf8(entry.name);
  const JetTableDef def = ReadJetTableDef(file, entry.definitionPage, name);
  if (entry.user && !def.userTable) {
    JetTableDamaged(file, name,
                    Format("its catalog entry leads to page %u, which holds no user table's definition",
                           static_cast<unsigned>(entry.definitionPage)));
  }
  return LoadJetTable(file, entry, def);
}
