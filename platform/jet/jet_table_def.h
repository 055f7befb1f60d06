#pragma once
// A Jet 4 table definition, read straight from the file with every count, offset and page
// pointer checked against the file before it is used: the definition's chain of pages, its
// columns (with their names) and the list of data pages its usage map names.
//
// Nothing here trusts the file: a chain of definition pages that loops or leaves the file, a
// count that the definition cannot hold, a usage map that does not fit its row or names pages
// beyond the end of the file all raise the damage error (JetFile::Damaged) naming the table.
// The work is bounded by the file's size.
//
// Each column slot of a row is used by one column only, so that a row's bytes are decoded
// once: column numbers (the null mask's bits) are unique and below the definition's
// column-number limit; variable-size columns' slots in the row's offset table are unique and
// below the definition's count of them; fixed-size columns' bytes do not overlap and lie
// within a page. Both counts may exceed the columns the table has now: Access keeps counting
// columns that were deleted.
//
// The rest of a sound definition, each rule a damage error naming the table and the place:
//   - each column has a type code Jet 4 defines (1 to 12, 15 to 17), a name of at least one
//     character without control characters, and, when fixed-size and of a type of fixed
//     size, the declared size of its type (Yes/No 0 or 1, BYTE 1, INTEGER 2, LONG and SINGLE
//     4, CURRENCY, DOUBLE and DATETIME 8, GUID 16, NUMERIC 17);
//   - its page usage map and its free-space map are two rows; a map of bitmap pages names
//     usage map pages (kind 5) only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/jet/jet_file.h"

// One column as the definition describes it.
struct JetColumnDef {
  int type = 0;              // Jet column type (MDB_TEXT, ...)
  unsigned number = 0;       // the column's number in a row (its null mask bit)
  unsigned varIndex = 0;     // variable-size columns: entry of the row's offset table
  unsigned fixedOffset = 0;  // fixed-size columns: offset after the row's column count
  unsigned size = 0;         // declared size in bytes (TEXT: two per character)
  bool fixed = false;        // stored in the row's fixed part
  unsigned fixedSize = 0;    // fixed columns: the bytes they take there (0: a Yes/No column,
                             // whose value is its null mask bit)
  bool autoNumber = false;   // a LONG AutoNumber
  int precision = 0;         // NUMERIC: the two bytes libmdb calls precision and scale
  int scale = 0;
  AnsiString name;
};

struct JetTableDef {
  std::uint32_t rows = 0;                // the row count the definition states
  bool userTable = false;                // marked as a user table's definition (not a system table's)
  unsigned columnLimit = 0;              // column numbers lie below this (deleted columns count)
  unsigned varColumns = 0;               // slots of the rows' variable-size offset tables (as above)
  std::vector<JetColumnDef> columns;     // in the order of their numbers
  std::vector<std::uint32_t> dataPages;  // ascending, each inside the file (every page when
                                         // the usage map is of a kind this reader does not know)
  bool mapOfEveryPage = false;           // dataPages holds every page of the file, the table's
                                         // own among others
};

// Reads the definition on page `page`. `tableName` (UTF-8) goes into damage messages.
JetTableDef ReadJetTableDef(const JetFile& file, std::uint32_t page, const std::string& tableName);

// The size of a value of a Jet type of fixed size (0 for Yes/No), -1 for types of variable size.
int JetFixedTypeSize(int type);

// Raises the damage error "table '<name>': <what>".
[[noreturn]] void JetTableDamaged(const JetFile& file, const std::string& tableName, const std::string& what);
