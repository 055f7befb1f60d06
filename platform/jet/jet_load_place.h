#pragma once
// Where a table load is, for its damage messages: the file and the table, and while a row is
// read, the row and its page. Every damage error of a load goes through Damaged here, so each
// names the table and, within a row, "(row R of page P)"; within a relocated row's bytes, where
// those lie and the pointer that led there: "(row R of page P, which the pointer of row r of
// page p leads to)".

#include <cstdint>
#include <string>

#include "platform/jet/jet_file.h"

class JetLoadPlace {
 public:
  JetLoadPlace(const JetFile& file, std::string table) : file_(file), table_(std::move(table)) {}

  const JetFile& File() const { return file_; }
  // The table's name, UTF-8.
  const std::string& Table() const { return table_; }

  // A row is read: row `row` of page `page` (the row the table's order reaches, where a
  // relocated row's pointer stands).
  void AtRow(std::uint32_t page, unsigned row) {
    inRow_ = true;
    relocated_ = false;
    page_ = page;
    row_ = row;
  }
  // The row's bytes are read where its pointer (the row given to AtRow) leads: row `row` of
  // page `page`.
  void AtRelocatedBytes(std::uint32_t page, unsigned row) {
    relocated_ = true;
    bytesPage_ = page;
    bytesRow_ = row;
  }
  void BetweenRows() { inRow_ = false; }

  // Raises the damage error "table '<name>': <what>", with the row while one is read.
  [[noreturn]] void Damaged(const std::string& what) const;

 private:
  const JetFile& file_;
  std::string table_;
  bool inRow_ = false;
  bool relocated_ = false;
  std::uint32_t page_ = 0, bytesPage_ = 0;
  unsigned row_ = 0, bytesRow_ = 0;
};
