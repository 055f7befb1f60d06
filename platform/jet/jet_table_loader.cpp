#include "platform/jet/jet_table_loader.h"

#include <glib.h>      // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>  // the column type numbers only

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>
#include <thread>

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
  // The error a load that runs out of memory midway ends in: the refusal, with the figures of
  // its start (empty only when memory ran out before it could be built).
  std::optional<EDatabaseError>& RanOut() { return refusal_; }

  // The row layout's sink: each column's value of the row being read.
  void Null(std::size_t c) { StoreNull(c); }
  void Bool(std::size_t c, bool value) {
    if (value) SetBit(columns_[c].bools, rows_ - 1);
  }
  void Value(std::size_t c, const std::uint8_t* p, std::size_t n) { StoreValue(c, p, n); }

 private:
  [[noreturn]] void Damaged(const std::string& what) const { place_.Damaged(what); }
  void ReadDefinition(const JetTableDef& def);
  // Knows what the load will take before it is taken: refuses a table that needs more memory
  // than the process can have, and reserves room for its rows.
  void PlanMemory(const JetTableDef& def, JetRowScan& scan);
  // More than the load can take, from the file's size and the table's pages alone (no page is
  // read); `rows` is set to the most rows the pages can hold.
  std::uint64_t Bound(const JetTableDef& def, const JetRowScan& scan, std::uint64_t& rows) const;
  // What the load takes at its peak, from what the survey of its pages and values found.
  std::uint64_t Need(const JetPagesSurvey& pages, const std::vector<std::uint64_t>& valueBytes,
                     const JetLongValueSurvey& longValues, const JetRowScan& scan) const;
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
  std::uint64_t rows_ = 0;
  std::optional<EDatabaseError> refusal_;
  std::uint64_t decoderToCome_ = 0;  // the decoder's threads, not started when the load began
};

std::shared_ptr<JetTable> Loader::Run(const JetTableDef& def) {
  ReadDefinition(def);
  JetRowScan scan(def, entry_.definitionPage, pointed_, place_);
  PlanMemory(def, scan);
  ReadRows(def, scan);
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

// The bytes of ANSI text that stored text [p, p + n) decodes to at most (jet_text.h): one a
// character in Access's compressed form, after its mark FF FE; one per two bytes of UCS-2.
std::uint64_t TextBytes(std::size_t n, bool compressed) { return compressed ? n - 2 : n / 2 + n % 2; }
bool Compressed(const std::uint8_t* p, std::size_t n) { return n >= 2 && p[0] == 0xFF && p[1] == 0xFE; }

// The survey's row sink: per column, the bytes its buffer takes (each value as it is kept),
// and its largest stored value (a value is written where room for its stored size was made).
// A survey reads every row of a table before a load that may not fit: it stays small enough
// to inline, the long values aside.
class ValueMeasure {
 public:
  ValueMeasure(const std::vector<ColumnPlan>& plans, JetLongValueSurvey& longValues)
      : longValues_(longValues), tally_(plans.size()) {
    for (std::size_t c = 0; c < plans.size(); ++c) tally_[c].kind = KindOf(plans[c]);
  }

  void Null(std::size_t) {}
  void Bool(std::size_t, bool) {}
  void Value(std::size_t c, const std::uint8_t* p, std::size_t n) {
    Tally& t = tally_[c];
    switch (t.kind) {
      case Kind::kNone: return;
      case Kind::kText: return Add(t, TextBytes(n, Compressed(p, n)), n);
      case Kind::kBytes: return Add(t, n, n);
      case Kind::kGuid: return Add(t, 38, 39);
      case Kind::kDecimal: return Add(t, 30, 30);  // "-", up to 28 digits (one more than the scale at least), "."
      case Kind::kMemo:
      case Kind::kOle: return LongValue(t, p, n);
    }
  }

  // Adds to each column's buffer what this measure found: its values' bytes, and room for its
  // largest stored value.
  void AddBufferBytes(std::vector<std::uint64_t>& buffers) const {
    for (std::size_t c = 0; c < buffers.size(); ++c) buffers[c] += tally_[c].bytes + tally_[c].largest;
  }

 private:
  enum class Kind : std::uint8_t { kNone, kText, kBytes, kGuid, kDecimal, kMemo, kOle };
  // A cache line each: measures of other parts count on other threads.
  struct alignas(64) Tally {
    std::uint64_t bytes = 0, largest = 0;
    Kind kind = Kind::kNone;
  };

  static Kind KindOf(const ColumnPlan& plan) {
    switch (plan.type) {
      case MDB_TEXT: return Kind::kText;
      case MDB_MEMO: return Kind::kMemo;
      case MDB_OLE: return Kind::kOle;
      case MDB_REPID: return Kind::kGuid;
      case MDB_NUMERIC: return plan.currencyNumeric ? Kind::kNone : Kind::kDecimal;
      case MDB_BOOL:
      case MDB_BYTE:
      case MDB_INT:
      case MDB_LONGINT:
      case MDB_MONEY:
      case MDB_FLOAT:
      case MDB_DOUBLE:
      case MDB_DATETIME: return Kind::kNone;
      default: return Kind::kBytes;  // BINARY and unknown types: the stored bytes
    }
  }
  static void Add(Tally& t, std::uint64_t bytes, std::uint64_t stored) {
    t.bytes += bytes;
    t.largest = std::max(t.largest, stored);
  }
  __attribute__((noinline)) void LongValue(Tally& t, const std::uint8_t* p, std::size_t n) {
    const JetLongValueSurvey::Value v = longValues_.Measure(p, n);
    Add(t, t.kind == Kind::kMemo ? TextBytes(v.length, v.compressedText) : v.length, v.length);
  }

  JetLongValueSurvey& longValues_;
  std::vector<Tally> tally_;
};

// Bits a row's cell of a column takes: its null flag, and its value or the offset of its
// bytes (jet_offsets.h: 16 bits and a 32-bit base per 256 cells; a memo, OLE or binary column
// turns to 32 bits once 256 cells span 64 KB, holding both forms while it turns).
std::uint64_t CellBits(const JetColumn& col, const ColumnPlan& plan) {
  switch (col.storage) {
    case JetStorage::Text:
    case JetStorage::Bytes:
    case JetStorage::Decimal: return 1 + 17 + (plan.type == MDB_MEMO || col.storage == JetStorage::Bytes ? 32 : 0);
    case JetStorage::Int32: return 1 + 32;
    case JetStorage::Int64:
    case JetStorage::Double: return 1 + 64;
    case JetStorage::Boolean: return 1 + 1;
  }
  return 0;
}

// Beside its cells, a column takes a little more for each of its lists: malloc's header, and
// for a list big enough to be mapped on its own (128 KB and more) up to a page more.
std::uint64_t ListSlack(std::uint64_t bytes) { return bytes >= 128 * 1024 ? 4096 + 64 : 64; }
std::uint64_t ColumnSlack(const JetColumn& col, const ColumnPlan& plan, std::uint64_t rows) {
  std::uint64_t slack = ListSlack(rows / 8);  // null flags
  switch (col.storage) {
    case JetStorage::Text:
    case JetStorage::Bytes:
    case JetStorage::Decimal:
      slack += ListSlack(2 * rows) + ListSlack(rows / 64);
      if (plan.type == MDB_MEMO || col.storage == JetStorage::Bytes) slack += ListSlack(4 * rows);
      break;
    case JetStorage::Int32: slack += ListSlack(4 * rows); break;
    case JetStorage::Int64:
    case JetStorage::Double: slack += ListSlack(8 * rows); break;
    case JetStorage::Boolean: slack += ListSlack(rows / 8); break;
  }
  return slack;
}
// A kept page: its bytes with malloc's header, and its slot in a list that doubles.
constexpr std::uint64_t kKeptPageExtra = 16 + 3 * 48;
// The table object and what the load takes beside its parts, and the room the heap takes
// beyond what is asked of it when it grows (malloc's top pad, 128 KB).
constexpr std::uint64_t kLoadFixed = 16 * 1024 + 128 * 1024;

// A table's load either fits in what the process can have or is refused before its rows are
// read. When a bound from the file's size and the table's pages alone fits, the load starts at
// once; otherwise every page of the table is read once first (the survey): the rows it holds,
// the bytes each column's values take as they are kept (text as ANSI, long values by the
// lengths in their headers, measured along their rows), the pages kept while the load reads
// (relocated rows' pages, long-value pages) and the longest chained value. What that counts is
// what the load holds at its peak; a table that needs more is refused, one that needs no more
// loads, with room made for its rows and each column's buffer mapped at its size. The room
// made for rows follows from the rows, never from the definition's row count alone (a hint,
// which Access leaves behind now and then: it can only make the room smaller).
void Loader::PlanMemory(const JetTableDef& def, JetRowScan& scan) {
  const std::uint64_t available = JetMemoryAvailable();
  decoderToCome_ = place_.File().DecoderBytesToCome(scan.LongestRun());
  std::uint64_t rows = 0;
  const std::uint64_t bound = Bound(def, scan, rows);
  refusal_.emplace(JetLoadRefusal(place_.Table(), bound, available));
  if (bound <= available) {
    Reserve(std::min<std::uint64_t>(rows, def.rows));
    return;
  }
  // The pages are read side by side when no value of the table leads to long-value pages
  // (their survey reads those pages one by one, in order).
  bool longValues = false;
  for (const ColumnPlan& plan : plans_) longValues |= plan.type == MDB_MEMO || plan.type == MDB_OLE;
  const unsigned parts = longValues ? 1 : std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  JetLongValueSurvey longValueSurvey(place_.File());
  std::vector<ValueMeasure> measures(parts, ValueMeasure(plans_, longValueSurvey));
  const JetRowLayout layout(def);
  const JetPagesSurvey pages = scan.Survey(
      parts, [&](unsigned part, const std::uint8_t* row, std::size_t len) { layout.Read(row, len, measures[part]); });
  std::vector<std::uint64_t> valueBytes(columns_.size());
  for (const ValueMeasure& m : measures) m.AddBufferBytes(valueBytes);
  const std::uint64_t need = Need(pages, valueBytes, longValueSurvey, scan);
  EDatabaseError refusal = JetLoadRefusal(place_.Table(), need, available);
  if (need > available) throw std::move(refusal);
  refusal_.emplace(std::move(refusal));
  Reserve(pages.rows);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (valueBytes[c] > 0) columns_[c].arena.ReserveTotal(static_cast<std::size_t>(valueBytes[c]));
  }
}

std::uint64_t Loader::Bound(const JetTableDef& def, const JetRowScan& scan, std::uint64_t& rows) const {
  const JetFile& file = place_.File();
  const std::uint64_t pageSize = file.PageSize(), filePages = file.PageCount();
  const std::uint64_t fileBytes = filePages * pageSize;
  const std::uint64_t pages = def.dataPages.size();
  rows = pages * kJetMaxRowsOfPage;
  JetLoadNeed need;
  bool keepsBytes = false;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // Cells in lists that double from the definition's row count when it is too small: up to
    // three times the cells while a list moves.
    need.AddBits(rows, 3 * CellBits(columns_[c], plans_[c]));
    need.Add(3 * ColumnSlack(columns_[c], plans_[c], rows) + 2 * JetArena::kFirstMapping);
    if (plans_[c].type == MDB_REPID) need.AddEach(rows, 2 * 39);
    if (columns_[c].storage == JetStorage::Decimal) need.AddEach(rows, 2 * 30);
    keepsBytes |= columns_[c].storage == JetStorage::Text || columns_[c].storage == JetStorage::Bytes;
  }
  // Values kept as bytes take no more than the rows and the long values that hold them (and
  // room for the largest stored value, at most the file), in buffers that double.
  if (keepsBytes) need.AddEach(2, pages * pageSize + 2 * fileBytes);
  // Pages kept (at most every page of the file), the longest value joined (at most the file)
  // and the list of its rows (at most every row of the file).
  need.AddEach(filePages, pageSize + kKeptPageExtra + 4);
  need.AddEach(3, fileBytes);
  need.AddEach(filePages * kJetMaxRowsOfPage, 3 * 4);
  need.Add(scan.BufferBytes() + decoderToCome_ + kLoadFixed);
  return need.Bytes();
}

std::uint64_t Loader::Need(const JetPagesSurvey& pages, const std::vector<std::uint64_t>& valueBytes,
                           const JetLongValueSurvey& longValues, const JetRowScan& scan) const {
  const JetFile& file = place_.File();
  const std::uint64_t pageSize = file.PageSize();
  JetLoadNeed need;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    need.AddBits(pages.rows, CellBits(columns_[c], plans_[c]));
    need.Add(ColumnSlack(columns_[c], plans_[c], pages.rows));
    need.Add((valueBytes[c] + pageSize - 1) / pageSize * pageSize);  // the buffer, mapped at its size
  }
  const std::uint64_t kept = pages.keptPages + longValues.Pages();
  if (kept > 0) {
    need.AddEach(kept, pageSize + kKeptPageExtra);
    need.AddEach(file.PageCount(), 4);  // where each page of the file is kept
  }
  // The longest chained value joined, in a string that doubles, and the list of its rows.
  need.AddEach(3, longValues.LongestChain());
  need.AddEach(3 * 4, longValues.LongestChainRows());
  need.Add(scan.BufferBytes() + decoderToCome_ + kLoadFixed);
  return need.Bytes();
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
    plans_.push_back(plan);
    columns_.push_back(std::move(col));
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
  std::optional<EDatabaseError> ranOut;
  {
    Loader loader(file, entry);
    try {
      return loader.Run(def);
    } catch (const std::bad_alloc&) {
      if (!loader.RanOut()) throw;
      ranOut.emplace(std::move(*loader.RanOut()));  // moved: no memory taken
    } catch (const std::length_error&) {
      if (!loader.RanOut()) throw;
      ranOut.emplace(std::move(*loader.RanOut()));
    }
  }  // the loader goes, and what it took with it, before its error is raised
  throw std::move(*ranOut);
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
