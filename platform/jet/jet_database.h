#pragma once
// A Jet (Microsoft Access 2000 and later) database file, opened read-only, and the search
// statements run on it. The layer under the program's connection and query objects.
//
// The file is opened O_RDONLY and never written, locked or otherwise changed (it works on a
// file of mode 0444 and leaves its bytes and times as they were). Each table is read from the
// file once, on first use, and kept for the life of the JetDatabase object; a search scans the
// table in memory. The catalog (the list of tables) is the table MSysObjects, read like any
// other table; libmdb, which only opens the file and decodes the pages of an encoded file,
// prints nothing: its output streams are silenced while it runs.
//
// Every failure raises EDatabaseError with a UTF-8 message that names the file (or the table
// or field) and says what is wrong: the file is missing, unreadable, empty, not an Access
// database or damaged (a read that ends early is reported as damage, never as a shorter table).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/jet/jet_pattern.h"
#include "platform/jet/jet_table.h"

class JetFile;
struct JetTableEntry;

// The rows a statement found: row numbers of the table, in the table's order. The result keeps
// the table alive; its rows are not copied.
struct JetResult {
  std::shared_ptr<const JetTable> table;
  std::vector<std::int32_t> rows;
};

// One condition of a search: a column and the compiled comparison.
struct JetSearchCondition {
  int column = 0;
  JetPattern pattern;
};

// The rows of `table` that meet every condition, in table order (all rows when there is none).
std::vector<std::int32_t> JetSearch(const JetTable& table, const std::vector<JetSearchCondition>& conditions);

class JetDatabase {
 public:
  // Opens the file (a file system path) and reads its catalog.
  explicit JetDatabase(const std::string& fileName);
  ~JetDatabase();
  JetDatabase(const JetDatabase&) = delete;
  JetDatabase& operator=(const JetDatabase&) = delete;

  const std::string& FileName() const;
  // The user tables' names, ANSI.
  std::vector<AnsiString> TableNames() const;
  // The table by name (letter case ignored), read on first use and kept.
  std::shared_ptr<const JetTable> Table(std::string_view ansiName);

  // Runs `select * from <table> [where ...]` (see jet_statement.h) with one ANSI text value
  // per "?", in order.
  JetResult Execute(std::string_view ansiSql, const std::vector<AnsiString>& parameters);

 private:
  std::string DisplayName() const;
  std::unique_ptr<JetFile> file_;
  std::vector<JetTableEntry> entries_;                   // the tables the catalog names
  std::vector<std::shared_ptr<const JetTable>> tables_;  // by entries_
};
