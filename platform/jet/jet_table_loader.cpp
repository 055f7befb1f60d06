#include "platform/jet/jet_table_loader.h"

#include <glib.h>      // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>  // the column type numbers only

#include <algorithm>
#include <climits>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_page.h"
#include "platform/jet/jet_pointed_pages.h"
#include "platform/jet/jet_text.h"

namespace {

constexpr std::size_t kLongValueHeader = 12;  // memo / OLE header within the row
constexpr std::uint32_t kRunPages = 64;       // pages read with one call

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

// How one column is found in a row and kept.
struct ColumnPlan {
  int type = 0;
  bool fixed = false;
  unsigned nullBit = 0;      // the column's number in the row (the null mask's bit)
  unsigned varIndex = 0;     // variable columns: entry of the row's offset table
  unsigned fixedOffset = 0;  // fixed columns: offset after the column count
  int dataSize = -1;         // fixed-size types: the size their value must have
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
      : file_(file), entry_(entry), tableName_(AnsiToUtf8(entry.name)), pointed_(file) {}

  std::shared_ptr<JetTable> Run(const JetTableDef& def);

 private:
  // Raises the damage error naming the table, what is wrong and, while a row is read, where.
  [[noreturn]] void Damaged(const std::string& what) const {
    if (!inRow_) JetTableDamaged(file_, tableName_, what);
    JetTableDamaged(file_, tableName_, what + Format(" (row %u of page %u)", rowNo_, static_cast<unsigned>(pageNo_)));
  }
  void ReadDefinition(const JetTableDef& def);
  void ReserveRows(const JetTableDef& def);
  void ReadPage(const std::uint8_t* page, std::uint32_t pg);
  void PrefetchRelocatedRows(const std::uint8_t* page, unsigned count);
  // The bytes of the row a relocated row's pointer `ptr` leads to.
  std::pair<const std::uint8_t*, std::size_t> RelocatedRow(std::uint32_t ptr);
  void ReadRow(const std::uint8_t* row, std::size_t len);
  void StoreValue(std::size_t c, const std::uint8_t* p, std::size_t n);
  void StoreNull(std::size_t c);
  // The bytes of a memo or OLE value whose header (and inline data) is [p, p + n).
  std::pair<const std::uint8_t*, std::size_t> LongValue(const std::uint8_t* p, std::size_t n);
  // Row `row` of page `page` of a long-value chain or single-row value, used once.
  std::pair<const std::uint8_t*, std::size_t> LongValueRow(std::uint32_t ptr);
  bool RowBounds(const std::uint8_t* page, unsigned row, std::size_t& begin, std::size_t& end) const {
    return JetRowBounds(page, pageSize_, row, begin, end);
  }
  // Page `pg`, which a pointer of the kind `what` leads to; it must be a data page inside the
  // file. Its bytes stay valid while the table is loaded.
  const std::uint8_t* PointedPage(std::uint32_t pg, const char* what);
  bool OwnedByTable(const std::uint8_t* page) const {
    return LoadU32LE(page + kJetPageOwnerOffset) == entry_.definitionPage;
  }

  const JetFile& file_;
  const JetTableEntry& entry_;
  std::string tableName_;
  std::size_t pageSize_ = 4096;
  bool hasVariableColumns_ = false;
  std::vector<ColumnPlan> plans_;
  std::vector<JetColumn> columns_;
  std::uint64_t rows_ = 0;
  JetPointedPages pointed_;
  std::string longValue_;
  std::vector<std::uint32_t> chain_;  // the rows of the long value being read, as pointers
  bool inRow_ = false;                // a row is being read: row rowNo_ of page pageNo_
  unsigned rowNo_ = 0;
  std::uint32_t pageNo_ = 0;
};

std::shared_ptr<JetTable> Loader::Run(const JetTableDef& def) {
  pageSize_ = file_.PageSize();
  ReadDefinition(def);
  ReserveRows(def);
  const std::vector<std::uint32_t>& pages = def.dataPages;
  std::vector<std::uint8_t> buffer(kRunPages * pageSize_);
  for (std::size_t i = 0; i < pages.size();) {
    std::uint32_t run = 1;
    while (i + run < pages.size() && run < kRunPages && pages[i + run] == pages[i] + run) ++run;
    file_.ReadPages(pages[i], run, buffer.data());
    for (std::uint32_t k = 0; k < run; ++k) ReadPage(buffer.data() + k * pageSize_, pages[i] + k);
    i += run;
  }
  for (JetColumn& col : columns_) {
    col.nulls.resize(rows_ / 64 + 1, 0);
    if (col.storage == JetStorage::Boolean) col.bools.resize(rows_ / 64 + 1, 0);
    col.arena.ShrinkToFit();
  }
  return std::make_shared<JetTable>(entry_.name, std::move(columns_), static_cast<int>(rows_));
}

// The definition's row count is only a hint (Access leaves it behind the rows now and then):
// room is made for no more rows than the table's
// data pages could hold at the smallest row this reader takes (its column count and a byte,
// plus the variable-column count and end offset when the table has variable-size columns;
// each row also takes 2 bytes of its page's row table). The columns grow beyond it if need be.
void Loader::ReserveRows(const JetTableDef& def) {
  const std::uint64_t smallestRow = (hasVariableColumns_ ? 6 : 3) + 2;
  const std::uint64_t pagesHold = def.dataPages.size() * ((pageSize_ - kJetRowTableOffset) / smallestRow);
  const std::size_t rows = static_cast<std::size_t>(std::min<std::uint64_t>(def.rows, pagesHold));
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
  hasVariableColumns_ = def.varColumns > 0;
  for (const JetColumnDef& mc : def.columns) {
    ColumnPlan plan;
    JetColumn col;
    col.def.Name = mc.name;
    plan.type = mc.type;
    plan.fixed = mc.fixed;
    plan.nullBit = mc.number;
    plan.varIndex = mc.varIndex;
    plan.fixedOffset = mc.fixedOffset;
    // A fixed-size column of a type without a size of its own (fixed TEXT or BINARY, types
    // this reader does not know) holds its declared number of bytes.
    plan.dataSize = plan.fixed ? static_cast<int>(mc.fixedSize) : JetFixedTypeSize(plan.type);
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
    plans_.push_back(plan);
    columns_.push_back(std::move(col));
  }
}

const std::uint8_t* Loader::PointedPage(std::uint32_t pg, const char* what) {
  if (pg == 0 || pg >= file_.PageCount()) Damaged(std::string(what) + " points to " + JetPageOutsideFile(file_, pg));
  const std::uint8_t* page = pointed_.Page(pg);
  if (page[0] != kJetDataPage) {
    Damaged(Format("%s points to page %u, which is not a data page", what, static_cast<unsigned>(pg)));
  }
  return page;
}

void Loader::ReadPage(const std::uint8_t* page, std::uint32_t pg) {
  // Pages of other tables or of other kinds can appear in a usage map; libmdb skips them too.
  if (page[0] != kJetDataPage || !OwnedByTable(page)) return;
  unsigned count = LoadU16LE(page + kJetRowCountOffset);
  if (kJetRowTableOffset + 2 * static_cast<std::size_t>(count) > pageSize_) {
    Damaged(Format("its data page %u says it has %u rows, more than fit in it", static_cast<unsigned>(pg), count));
  }
  pageNo_ = pg;
  PrefetchRelocatedRows(page, count);
  for (unsigned r = 0; r < count; ++r) {
    rowNo_ = r;
    inRow_ = true;
    std::uint16_t raw = LoadU16LE(page + kJetRowTableOffset + 2 * r);
    if (raw & kJetDeletedRow) continue;
    std::size_t begin, end;
    if (!RowBounds(page, r, begin, end)) Damaged("a row lies outside its page");
    if (++rows_ >= INT_MAX) Damaged("it holds more rows than a table can have");
    if (raw & kJetRelocatedRow) {
      if (end - begin < 4) Damaged("a relocated row's pointer is cut short");
      auto [row, len] = RelocatedRow(LoadU32LE(page + begin));
      ReadRow(row, len);
    } else {
      ReadRow(page + begin, end - begin);
    }
  }
  inRow_ = false;
}

// Relocated rows lie on pages read at random (edits relocate rows in any order), so each costs
// a few trips to memory; asking for the rows of a whole page at once lets those overlap. Only
// pages inside the file are touched here: the reading below checks everything.
void Loader::PrefetchRelocatedRows(const std::uint8_t* page, unsigned count) {
  const std::uint8_t* targets[256];
  unsigned rows[256];
  unsigned n = 0;
  for (unsigned r = 0; r < count && n < 256; ++r) {
    const std::uint16_t raw = LoadU16LE(page + kJetRowTableOffset + 2 * r);
    if ((raw & (kJetDeletedRow | kJetRelocatedRow)) != kJetRelocatedRow) continue;
    const std::size_t begin = raw & kJetRowOffsetMask;
    if (begin + 4 > pageSize_) continue;
    const std::uint32_t ptr = LoadU32LE(page + begin);
    if (ptr >> 8 == 0 || ptr >> 8 >= file_.PageCount()) continue;
    targets[n] = pointed_.Page(ptr >> 8);
    rows[n] = ptr & 0xFF;
    __builtin_prefetch(targets[n] + kJetRowTableOffset + 2 * rows[n]);
    ++n;
  }
  for (unsigned i = 0; i < n; ++i) {
    const std::size_t at = kJetRowTableOffset + 2 * rows[i];
    if (at + 2 > pageSize_) continue;
    const std::size_t begin = LoadU16LE(targets[i] + at) & kJetRowOffsetMask;
    __builtin_prefetch(targets[i] + begin);
    if (begin + 64 < pageSize_) __builtin_prefetch(targets[i] + begin + 64);
  }
}

// The row a pointer leads to is on a data page of this table and flagged deleted, as Jet
// writes it, so that the table scan skips it and only this pointer reads it; no other pointer
// may lead there.
std::pair<const std::uint8_t*, std::size_t> Loader::RelocatedRow(std::uint32_t ptr) {
  const std::uint32_t pg = ptr >> 8;
  const unsigned row = ptr & 0xFF;
  const std::uint8_t* page = PointedPage(pg, "a relocated row");
  if (!OwnedByTable(page)) Damaged("a relocated row points to another table");
  std::size_t b, e;
  if (!RowBounds(page, row, b, e)) Damaged("a relocated row points outside its page");
  if (!(LoadU16LE(page + kJetRowTableOffset + 2 * row) & kJetDeletedRow)) {
    Damaged(Format("a relocated row points to row %u of page %u, which the table also reads as a row of its own", row,
                   static_cast<unsigned>(pg)));
  }
  if (!pointed_.Use(pg, row)) {
    Damaged(Format("a relocated row points to row %u of page %u, which another relocated row points to as well", row,
                   static_cast<unsigned>(pg)));
  }
  return {page + b, e - b};
}

void Loader::ReadRow(const std::uint8_t* row, std::size_t len) {
  if (len < 3) Damaged("a row is cut short");
  const unsigned rowCols = LoadU16LE(row);
  const std::size_t maskSize = (rowCols + 7) / 8;
  if (2 + maskSize > len) Damaged("a row's null mask does not fit in it");
  const std::uint8_t* mask = row + len - maskSize;
  std::size_t varCount = 0;
  std::size_t fixedEnd = len - maskSize;
  const std::uint8_t* varTable = nullptr;  // entry i at varTable - 2 * i
  std::size_t eod = 0;
  if (hasVariableColumns_) {
    if (len < 2 + maskSize + 2) Damaged("a row is cut short");
    varCount = LoadU16LE(row + len - maskSize - 2);
    // The offsets of the variable columns and the end of their data, last to first.
    std::size_t tableBytes = 2 * (varCount + 1);
    if (len - maskSize - 2 < 2 + tableBytes) Damaged("a row's offset table does not fit in it");
    varTable = row + len - maskSize - 4;
    std::size_t tableStart = len - maskSize - 2 - tableBytes;
    eod = LoadU16LE(varTable - 2 * varCount);
    if (eod > tableStart) Damaged("a row's data runs into its offset table");
    // The variable-size values follow the fixed part one after another: their offsets never
    // go down, so no two columns read the same bytes.
    fixedEnd = LoadU16LE(varTable);
    if (fixedEnd < 2) Damaged("a row's offsets are out of order");
    for (std::size_t i = 0, at = fixedEnd; i < varCount; ++i) {
      const std::size_t next = LoadU16LE(varTable - 2 * (i + 1));
      if (next < at) Damaged("a row's offsets are out of order");
      at = next;
    }
  }
  for (std::size_t c = 0; c < plans_.size(); ++c) {
    const ColumnPlan& plan = plans_[c];
    const bool present = plan.nullBit < rowCols;
    const bool bit = present && ((mask[plan.nullBit >> 3] >> (plan.nullBit & 7)) & 1);
    if (plan.type == MDB_BOOL) {
      // A boolean's value is its bit in the null mask; Jet booleans are never NULL.
      if (bit) SetBit(columns_[c].bools, rows_ - 1);
      continue;
    }
    if (!bit) {
      StoreNull(c);
      continue;
    }
    if (plan.fixed) {
      std::size_t b = 2 + plan.fixedOffset;
      std::size_t e = b + static_cast<std::size_t>(plan.dataSize);
      if (e > fixedEnd) Damaged("a fixed-size value lies outside its row");
      StoreValue(c, row + b, e - b);
    } else {
      if (plan.varIndex >= varCount) {  // a column added after the row was written
        StoreNull(c);
        continue;
      }
      std::size_t b = LoadU16LE(varTable - 2 * plan.varIndex);
      std::size_t e = LoadU16LE(varTable - 2 * (plan.varIndex + 1));
      StoreValue(c, row + b, e - b);
    }
  }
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

std::pair<const std::uint8_t*, std::size_t> Loader::LongValue(const std::uint8_t* p, std::size_t n) {
  if (n < kLongValueHeader) Damaged("a memo or OLE value's header is cut short");
  std::uint32_t word = LoadU32LE(p);
  std::size_t length = word & 0x3FFFFFFF;
  switch (word >> 30) {
    case 2:  // the value follows the header in the row
      if (length > n - kLongValueHeader) Damaged("a memo or OLE value is longer than its row");
      return {p + kLongValueHeader, length};
    case 1: {  // the value is one row of a long-value page
      chain_.clear();
      auto [row, size] = LongValueRow(LoadU32LE(p + 4));
      if (size < length) Damaged("a memo or OLE value is shorter than its header says");
      return {row, length};
    }
    case 0: {  // a chain of long-value rows, each beginning with the pointer to the next
      // Each row of the chain holds part of the value, so the value is never longer than the
      // rows of the file's other pages can hold.
      const std::uint64_t otherPages = file_.PageCount() - 1;
      if (length > otherPages * (pageSize_ - kJetRowTableOffset - 2 - 4)) {
        Damaged(Format("a memo or OLE value says it has %zu bytes, more than the file holds", length));
      }
      longValue_.clear();
      chain_.clear();
      std::uint32_t ptr = LoadU32LE(p + 4);
      std::size_t remaining = length;
      while (remaining > 0) {
        if (ptr == 0) Damaged("a memo or OLE value's chain of pages ends before its length");
        auto [row, size] = LongValueRow(ptr);
        if (size < 4) Damaged("a memo or OLE value points outside its page");
        std::size_t chunk = size - 4;
        if (chunk > remaining) chunk = remaining;
        if (chunk == 0) Damaged("a memo or OLE value's chain of pages holds an empty row");
        longValue_.append(reinterpret_cast<const char*>(row + 4), chunk);
        remaining -= chunk;
        ptr = LoadU32LE(row);
      }
      return {reinterpret_cast<const std::uint8_t*>(longValue_.data()), longValue_.size()};
    }
    default: Damaged("a memo or OLE value has an unknown kind");
  }
}

// Long values lie on pages of their own (Jet marks them "LVAL"), never among the table's rows,
// and each of their rows belongs to one value, once.
std::pair<const std::uint8_t*, std::size_t> Loader::LongValueRow(std::uint32_t ptr) {
  const std::uint32_t pg = ptr >> 8;
  const unsigned row = ptr & 0xFF;
  const std::uint8_t* page = PointedPage(pg, "a memo or OLE value");
  if (OwnedByTable(page)) {
    Damaged(Format("a memo or OLE value points to page %u, which holds the table's rows", static_cast<unsigned>(pg)));
  }
  std::size_t b, e;
  if (!RowBounds(page, row, b, e)) Damaged("a memo or OLE value points outside its page");
  if (!pointed_.Use(pg, row)) {
    if (std::find(chain_.begin(), chain_.end(), ptr) != chain_.end()) {
      Damaged(Format("a memo or OLE value's chain of pages loops back to row %u of page %u", row,
                     static_cast<unsigned>(pg)));
    }
    Damaged(Format("a memo or OLE value uses row %u of page %u, which another memo or OLE value uses as well", row,
                   static_cast<unsigned>(pg)));
  }
  chain_.push_back(ptr);
  return {page + b, e - b};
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
      auto [data, size] = LongValue(p, n);
      col.arena.Commit(DecodeJetText(data, size, col.arena.Reserve(size)));
      commitText();
      return;
    }
    case MDB_OLE: {
      auto [data, size] = LongValue(p, n);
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
  return LoadJetTable(file, entry, ReadJetTableDef(file, entry.definitionPage, AnsiToUtf8(entry.name)));
}
