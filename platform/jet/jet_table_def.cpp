#include "platform/jet/jet_table_def.h"

#include <glib.h>      // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>  // the column type numbers only

#include <algorithm>
#include <unordered_set>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_page.h"
#include "platform/jet/jet_text.h"

namespace {

// Jet 4 table definition page: the fixed part of the definition.
constexpr std::size_t kNextPageOffset = 4;     // the definition's next page, 0 for none
constexpr std::size_t kContinuationStart = 8;  // a further page's bytes start here
constexpr std::size_t kRowsOffset = 16;
constexpr std::size_t kTableTypeOffset = 40;
constexpr std::size_t kColumnLimitOffset = 41;
constexpr std::size_t kVarColumnsOffset = 43;
constexpr std::size_t kColumnsOffset = 45;
constexpr std::size_t kRealIndexesOffset = 51;
constexpr std::size_t kUsageMapOffset = 55;
constexpr std::size_t kFreeSpaceMapOffset = 59;
constexpr std::size_t kHeaderSize = 63;  // index entries follow, then the columns
constexpr std::size_t kIndexEntrySize = 12;
constexpr std::size_t kColumnEntrySize = 25;
constexpr unsigned kMaxColumns = 255;  // a Jet table holds at most 255 columns
constexpr std::uint8_t kUserTable = 0x4E;     // the table type of a user table's definition ('N')
constexpr std::uint8_t kUsageMapPage = 0x05;  // the kind of a usage map's bitmap page

// The name of a type of fixed size, as a damage message gives it.
const char* FixedTypeName(int type) {
  switch (type) {
    case MDB_BOOL: return "Yes/No";
    case MDB_BYTE: return "BYTE";
    case MDB_INT: return "INTEGER";
    case MDB_LONGINT: return "LONG";
    case MDB_MONEY: return "CURRENCY";
    case MDB_FLOAT: return "SINGLE";
    case MDB_DOUBLE: return "DOUBLE";
    case MDB_DATETIME: return "DATETIME";
    case MDB_REPID: return "GUID";
    case MDB_NUMERIC: return "NUMERIC";
    default: return "";
  }
}

// The column type codes Jet 4 defines: 1 to 12 (Yes/No to MEMO), 15 (GUID), 16 (NUMERIC) and
// 17 (fixed bytes of a system table).
bool JetDefinesType(int type) { return (type >= 1 && type <= 12) || (type >= 15 && type <= 17); }

// Holds a column's entry to the rules of one column: a type Jet 4 defines, a declared size
// that fits a fixed-size column's type, a name of at least one character and no control
// characters. `index` counts the definition's columns from 1, for a column without a name.
void CheckColumn(const JetFile& file, const std::string& table, const JetColumnDef& c, unsigned index) {
  if (c.name.empty()) JetTableDamaged(file, table, Format("its column %u has an empty name", index));
  for (const char ch : c.name) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) {
      JetTableDamaged(file, table, Format("the name of its column %u holds the control character 0x%02X", index, b));
    }
  }
  if (!JetDefinesType(c.type)) {
    JetTableDamaged(file, table,
                    Format("its column '%s' has the type code %d, which Jet 4 does not define",
                           AnsiToUtf8(c.name).c_str(), c.type));
  }
  const int typeSize = JetFixedTypeSize(c.type);
  if (c.fixed && typeSize >= 0 && c.size != static_cast<unsigned>(typeSize) && !(c.type == MDB_BOOL && c.size == 1)) {
    JetTableDamaged(
        file, table,
        Format("its column '%s' declares %u bytes, but its type %s takes %s", AnsiToUtf8(c.name).c_str(), c.size,
               FixedTypeName(c.type), c.type == MDB_BOOL ? "0 or 1" : std::to_string(typeSize).c_str()));
  }
}

// The definition's bytes as one stream: the whole first page, then each further page of the
// chain from offset 8 on. Every page is checked (inside the file, a definition page, not seen
// before in this chain) before its bytes are used.
class DefinitionStream {
 public:
  DefinitionStream(const JetFile& file, std::uint32_t first, const std::string& table)
      : file_(file), table_(table), page_(file.PageSize()) {
    Load(first);
    pos_ = 0;
  }

  // Copies the next n bytes to dst, or skips them when dst is null. Raises the damage error
  // when the chain of pages ends first; `what` names what was being read.
  void Read(std::uint8_t* dst, std::uint64_t n, const char* what) {
    while (n > 0) {
      if (pos_ == page_.size()) {
        std::uint32_t next = LoadU32LE(page_.data() + kNextPageOffset);
        if (next == 0) JetTableDamaged(file_, table_, Format("its definition ends before its %s", what));
        Load(next);
        pos_ = kContinuationStart;
      }
      std::size_t piece = page_.size() - pos_;
      if (piece > n) piece = static_cast<std::size_t>(n);
      if (dst) {
        std::copy_n(page_.data() + pos_, piece, dst);
        dst += piece;
      }
      pos_ += piece;
      n -= piece;
    }
  }

 private:
  void Load(std::uint32_t pg) {
    const std::string outside = JetPageOutsideFile(file_, pg);
    if (!outside.empty()) JetTableDamaged(file_, table_, "its definition continues on " + outside);
    if (!seen_.insert(pg).second) {
      JetTableDamaged(file_, table_, Format("its definition's pages loop back to page %u", static_cast<unsigned>(pg)));
    }
    file_.ReadStructurePage(pg, page_.data());
    if (page_[0] != kJetDefinitionPage) {
      JetTableDamaged(file_, table_,
                      Format("page %u of its definition is not a definition page", static_cast<unsigned>(pg)));
    }
  }

  const JetFile& file_;
  const std::string& table_;
  std::vector<std::uint8_t> page_;
  std::size_t pos_ = 0;
  std::unordered_set<std::uint32_t> seen_;
};

// The data pages a usage map names, ascending; every page inside the file.
void ReadUsageMap(const JetFile& file, const std::string& table, const std::uint8_t* map, std::size_t size,
                  JetTableDef& def) {
  const std::uint32_t pageCount = file.PageCount();
  auto add = [&](std::uint64_t pg) {
    if (pg == 0) return;  // the file's header page never holds rows
    if (pg >= pageCount) JetTableDamaged(file, table, "its page usage map names " + JetPageOutsideFile(file, pg));
    def.dataPages.push_back(static_cast<std::uint32_t>(pg));
  };
  auto scanBits = [&](std::uint64_t firstPage, const std::uint8_t* bits, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
      if (!bits[i]) continue;
      for (unsigned b = 0; b < 8; ++b) {
        if (bits[i] >> b & 1) add(firstPage + 8 * i + b);
      }
    }
  };
  if (size < 1) JetTableDamaged(file, table, "its page usage map is empty");
  if (map[0] == 0) {  // the bitmap itself: its first page, then one bit per page
    if (size < 5) JetTableDamaged(file, table, "its page usage map is cut short");
    scanBits(LoadU32LE(map + 1), map + 5, size - 5);
  } else if (map[0] == 1) {  // pointers to pages that each hold a bitmap of (page size - 4) * 8 pages
    const std::size_t pageSize = file.PageSize();
    const std::uint64_t pagesPerMap = (pageSize - 4) * 8;
    std::vector<std::uint8_t> bitmap(pageSize);
    std::unordered_set<std::uint32_t> bitmapPages;
    for (std::size_t k = 0; k < (size - 1) / 4; ++k) {
      std::uint32_t pg = LoadU32LE(map + 1 + 4 * k);
      if (pg == 0) continue;
      if (pg >= pageCount) {
        JetTableDamaged(file, table, "its page usage map continues on " + JetPageOutsideFile(file, pg));
      }
      if (!bitmapPages.insert(pg).second) {
        JetTableDamaged(file, table, Format("its page usage map names page %u twice", static_cast<unsigned>(pg)));
      }
      file.ReadStructurePage(pg, bitmap.data());
      if (bitmap[0] != kUsageMapPage) {
        JetTableDamaged(file, table,
                        Format("its page usage map continues on page %u, which is not a usage map page",
                               static_cast<unsigned>(pg)));
      }
      scanBits(k * pagesPerMap, bitmap.data() + 4, pageSize - 4);
    }
  } else {
    // A kind of map this reader does not know: every page of the file that says it belongs
    // to the table is read (the loader checks each page's owner).
    for (std::uint32_t p = 1; p < pageCount; ++p) def.dataPages.push_back(p);
    def.mapOfEveryPage = true;
  }
}

// Holds the definition to the rule that each column slot of a row belongs to one column (see
// the header). The columns are sorted by number.
void CheckColumnSlots(const JetFile& file, const std::string& table, const JetTableDef& def) {
  const std::size_t pageSize = file.PageSize();
  auto name = [](const JetColumnDef* c) { return AnsiToUtf8(c->name); };
  std::vector<const JetColumnDef*> variable, fixed;
  const JetColumnDef* previous = nullptr;
  for (const JetColumnDef& c : def.columns) {
    if (c.number >= def.columnLimit) {
      JetTableDamaged(file, table,
                      Format("its column '%s' has the number %u, but its definition numbers columns below %u",
                             name(&c).c_str(), c.number, def.columnLimit));
    }
    if (previous && previous->number == c.number) {
      JetTableDamaged(file, table,
                      Format("its columns '%s' and '%s' have the same number %u", name(previous).c_str(),
                             name(&c).c_str(), c.number));
    }
    previous = &c;
    if (!c.fixed) {
      if (c.varIndex >= def.varColumns) {
        JetTableDamaged(file, table,
                        Format("its column '%s' is variable-size column %u of a row, but its definition "
                               "gives rows %u variable-size columns",
                               name(&c).c_str(), c.varIndex, def.varColumns));
      }
      variable.push_back(&c);
    } else if (c.fixedSize > 0) {
      if (c.fixedOffset + c.fixedSize > pageSize) {
        JetTableDamaged(file, table,
                        Format("its column '%s' lies at bytes %u to %u of a row, beyond any page", name(&c).c_str(),
                               c.fixedOffset, c.fixedOffset + c.fixedSize));
      }
      fixed.push_back(&c);
    }
  }
  std::stable_sort(variable.begin(), variable.end(), [](auto* a, auto* b) { return a->varIndex < b->varIndex; });
  for (std::size_t i = 1; i < variable.size(); ++i) {
    if (variable[i - 1]->varIndex == variable[i]->varIndex) {
      JetTableDamaged(file, table,
                      Format("its columns '%s' and '%s' are the same variable-size column %u of a row",
                             name(variable[i - 1]).c_str(), name(variable[i]).c_str(), variable[i]->varIndex));
    }
  }
  std::stable_sort(fixed.begin(), fixed.end(), [](auto* a, auto* b) { return a->fixedOffset < b->fixedOffset; });
  for (std::size_t i = 1; i < fixed.size(); ++i) {
    const JetColumnDef *a = fixed[i - 1], *b = fixed[i];
    if (a->fixedOffset + a->fixedSize > b->fixedOffset) {
      JetTableDamaged(file, table,
                      Format("its columns '%s' (bytes %u to %u of a row) and '%s' (bytes %u to %u) overlap",
                             name(a).c_str(), a->fixedOffset, a->fixedOffset + a->fixedSize, name(b).c_str(),
                             b->fixedOffset, b->fixedOffset + b->fixedSize));
    }
  }
}

}  // namespace

void JetTableDamaged(const JetFile& file, const std::string& tableName, const std::string& what) {
  file.Damaged("table '" + tableName + "': " + what);
}

int JetFixedTypeSize(int type) {
  switch (type) {
    case MDB_BOOL: return 0;
    case MDB_BYTE: return 1;
    case MDB_INT: return 2;
    case MDB_LONGINT: return 4;
    case MDB_MONEY: return 8;
    case MDB_FLOAT: return 4;
    case MDB_DOUBLE: return 8;
    case MDB_DATETIME: return 8;
    case MDB_REPID: return 16;
    case MDB_NUMERIC: return 17;
    default: return -1;
  }
}

JetTableDef ReadJetTableDef(const JetFile& file, std::uint32_t page, const std::string& table) {
  if (const std::string outside = JetPageOutsideFile(file, page); !outside.empty()) {
    JetTableDamaged(file, table, "its definition is said to be on " + outside);
  }
  JetTableDef def;
  DefinitionStream in(file, page, table);
  std::uint8_t header[kHeaderSize];
  in.Read(header, sizeof header, "header");
  def.rows = LoadU32LE(header + kRowsOffset);
  def.userTable = header[kTableTypeOffset] == kUserTable;
  def.columnLimit = LoadU16LE(header + kColumnLimitOffset);
  def.varColumns = LoadU16LE(header + kVarColumnsOffset);
  const unsigned columns = LoadU16LE(header + kColumnsOffset);
  const std::uint32_t realIndexes = LoadU32LE(header + kRealIndexesOffset);
  const std::uint32_t usageMap = LoadU32LE(header + kUsageMapOffset);
  if (usageMap == LoadU32LE(header + kFreeSpaceMapOffset)) {
    JetTableDamaged(file, table,
                    Format("its page usage map and its free-space map are the same row (row %u of page %u)",
                           static_cast<unsigned>(usageMap & 0xFF), static_cast<unsigned>(usageMap >> 8)));
  }
  if (columns > kMaxColumns) {
    JetTableDamaged(file, table,
                    Format("its definition lists %u columns; a table has at most %u", columns, kMaxColumns));
  }
  // Each index entry takes 12 bytes of the definition, so a count its pages cannot hold is
  // found out when they end; a count beyond what the whole file could hold is said at once.
  if (static_cast<std::uint64_t>(realIndexes) * kIndexEntrySize >
      static_cast<std::uint64_t>(file.PageCount()) * file.PageSize()) {
    JetTableDamaged(
        file, table,
        Format("its definition lists %u indexes, more than the file can hold", static_cast<unsigned>(realIndexes)));
  }
  in.Read(nullptr, static_cast<std::uint64_t>(realIndexes) * kIndexEntrySize, "index entries");

  std::vector<std::uint8_t> entries(static_cast<std::size_t>(columns) * kColumnEntrySize);
  in.Read(entries.data(), entries.size(), "column definitions");
  std::vector<std::uint8_t> nameBytes;
  for (unsigned i = 0; i < columns; ++i) {
    const std::uint8_t* e = entries.data() + i * kColumnEntrySize;
    JetColumnDef c;
    c.type = e[0];
    c.number = LoadU16LE(e + 5);
    c.varIndex = LoadU16LE(e + 7);
    c.precision = e[11];
    c.scale = e[12];
    c.fixed = (e[15] & 0x01) != 0;
    c.autoNumber = (e[15] & 0x04) != 0;
    c.fixedOffset = LoadU16LE(e + 21);
    c.size = LoadU16LE(e + 23);
    if (c.fixed) {
      const int typeSize = JetFixedTypeSize(c.type);
      c.fixedSize = typeSize >= 0 ? static_cast<unsigned>(typeSize) : c.size;
    }
    std::uint8_t len[2];
    in.Read(len, 2, "column names");
    nameBytes.resize(LoadU16LE(len));
    in.Read(nameBytes.data(), nameBytes.size(), "column names");
    c.name.resize(nameBytes.size());
    c.name.resize(DecodeJetText(nameBytes.data(), nameBytes.size(), c.name.data()));
    CheckColumn(file, table, c, i + 1);
    def.columns.push_back(std::move(c));
  }
  std::stable_sort(def.columns.begin(), def.columns.end(),
                   [](const JetColumnDef& a, const JetColumnDef& b) { return a.number < b.number; });
  CheckColumnSlots(file, table, def);

  // The usage map is a row of some page: [page << 8 | row].
  const std::uint32_t mapPage = usageMap >> 8;
  if (const std::string outside = JetPageOutsideFile(file, mapPage); !outside.empty()) {
    JetTableDamaged(file, table, "its page usage map is said to be on " + outside);
  }
  std::vector<std::uint8_t> mapPageBytes(file.PageSize());
  file.ReadStructurePage(mapPage, mapPageBytes.data());
  std::size_t b, e;
  if (!JetRowBounds(mapPageBytes.data(), file.PageSize(), usageMap & 0xFF, b, e)) {
    JetTableDamaged(file, table,
                    Format("its page usage map points to row %u of page %u, which is empty or not there",
                           static_cast<unsigned>(usageMap & 0xFF), static_cast<unsigned>(mapPage)));
  }
  ReadUsageMap(file, table, mapPageBytes.data() + b, e - b, def);
  return def;
}
