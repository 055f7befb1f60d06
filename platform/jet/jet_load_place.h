#pragma once
// Where a table load is, for its damage messages: the file and the table, and while a row is
// read, the row and its page. Every damage error of a load goes through Damaged here, so each
// names the table and, within a row, "(row R of page P)".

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
    page_ = page;
    row_ = row;
  }
  void BetweenRows() { inRow_ = false; }

  // Raises the damage error "table '<name>': <what>", with the row while one is read.
  [[noreturn]] void Damaged(const std::string& what) const;

 private:
  const JetFile& file_;
  std::string table_;
  bool inRow_ = false;
  std::uint32_t page_ = 0;
  unsigned row_ = 0;
};
