#pragma once
// One Jet database file, opened read-only: the file itself (for reading pages) and libmdb's
// handle on it (for the catalog and the table definitions). Nothing here ever writes, locks or
// changes the file: it is opened O_RDONLY, without any lock, and works on a file of mode 0444.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ansi_string.h"

class JetFile {
 public:
  // Opens and checks the file; raises EDatabaseError naming the file and what is wrong
  // (missing, unreadable, empty, not a Jet database, damaged).
  explicit JetFile(std::string fileName);
  ~JetFile();
  JetFile(const JetFile&) = delete;
  JetFile& operator=(const JetFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  std::size_t PageSize() const { return pageSize_; }
  std::uint32_t PageCount() const { return pageCount_; }

  // The names of the user tables (ANSI) with their definition pages.
  struct TableEntry {
    AnsiString name;
    std::uint32_t definitionPage;
    void* catalogEntry;  // libmdb's MdbCatalogEntry
    bool user;           // a user table (not one of the MSys tables)
  };
  const std::vector<TableEntry>& Tables() const { return tables_; }
  // The catalog's own table (MSysObjects), whose definition is always on page 2.
  const TableEntry& CatalogTable() const { return catalogTable_; }

  // Reads `count` consecutive pages from `first` into dst (count * PageSize() bytes); raises
  // the damage error when they lie beyond the end of the file, the read error otherwise.
  void ReadPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dst) const;

  // Raises EDatabaseError "The database '<file>' is damaged: <what>."
  [[noreturn]] void Damaged(const std::string& what) const;
  // The file name as it goes into a message (UTF-8).
  std::string DisplayName() const;

  // libmdb's text (table and column names, in libmdb's output character set) to ANSI.
  AnsiString NameToAnsi(const char* name) const;

 private:
  void CheckHeader();
  void OpenLibmdb();
  void ReadCatalog();

  std::string fileName_;
  int fd_ = -1;
  std::uint64_t fileSize_ = 0;
  std::size_t pageSize_ = 4096;
  std::uint32_t pageCount_ = 0;
  void* handle_ = nullptr;  // libmdb's MdbHandle
  bool decrypt_ = false;  // pages are RC4-encoded: read them through libmdb
  bool utf8Names_ = true;
  std::string nameCharset_;
  std::vector<TableEntry> tables_;
  TableEntry catalogTable_{};
  void* catalogEntry_ = nullptr;  // the MdbCatalogEntry of catalogTable_
};
