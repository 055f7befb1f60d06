#pragma once
// A Jet 4 table definition, read straight from the file with every count, offset and page
// pointer checked against the file before it is used: the definition's chain of pages, its
// columns (with their names) and the list of data pages its usage map names.
//
// Nothing here trusts the file: a chain of definition pages that loops or leaves the file, a
// count that the definition cannot hold, a usage map that does not fit its row or names pages
// beyond the end of the file all raise the damage error (JetFile::Damaged) naming the table.
// The work is bounded by the file's size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/jet/jet_file.h"

// One column as the definition describes it.
struct JetColumnDef {
  int type = 0;                // Jet column type (MDB_TEXT, ...)
  unsigned number = 0;         // the column's number in a row (its null mask bit)
  unsigned varIndex = 0;       // variable-size columns: entry of the row's offset table
  unsigned fixedOffset = 0;    // fixed-size columns: offset after the row's column count
  unsigned size = 0;           // declared size in bytes (TEXT: two per character)
  bool fixed = false;          // stored in the row's fixed part
  bool autoNumber = false;     // a LONG AutoNumber
  int precision = 0;           // NUMERIC: the two bytes libmdb calls precision and scale
  int scale = 0;
  AnsiString name;
};

struct JetTableDef {
  std::uint32_t rows = 0;           // the row count the definition states
  unsigned varColumns = 0;          // how many columns are of variable size
  std::vector<JetColumnDef> columns;  // in the order of their numbers
  std::vector<std::uint32_t> dataPages;  // ascending, each inside the file (every page when
                                         // the usage map is of a kind this reader does not know)
};

// Reads the definition on page `page`. `tableName` (UTF-8) goes into damage messages.
JetTableDef ReadJetTableDef(const JetFile& file, std::uint32_t page, const std::string& tableName);

// The bounds [begin, end) of row `row` of a Jet 4 page (its row count at offset 12, the row
// offsets from 14 on, flags masked off); false when the page has no such row or its offsets
// are out of order.
bool JetRowBounds(const std::uint8_t* page, std::size_t pageSize, unsigned row, std::size_t& begin,
                  std::size_t& end);

// Where a page pointer leads when that is outside the file's pages: "page 0, the file's
// header" or "page N, beyond the file's last page M"; empty for a page inside the file.
std::string JetPageOutsideFile(const JetFile& file, std::uint64_t page);

// The row table of a Jet 4 page: its row count, then one 16-bit offset (with flags) per row.
inline constexpr std::size_t kJetRowCountOffset = 12;
inline constexpr std::size_t kJetRowTableOffset = 14;

// Raises the damage error "table '<name>': <what>".
[[noreturn]] void JetTableDamaged(const JetFile& file, const std::string& tableName, const std::string& what);
