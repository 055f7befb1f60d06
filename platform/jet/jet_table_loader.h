#pragma once
// Reads one whole table of a Jet 4 file into a JetTable.
//
// The table's definition (its columns) and its page usage map are read by jet_table_def.h, the
// rows here, page by page, straight from the file: each row's null mask decides NULL (libmdb's
// bind interface cannot tell NULL from ""), text is decoded from UCS-2 to ANSI at once, and
// memo and OLE values are followed through their long-value pages in full.
//
// Rows flagged deleted (0x8000 in the row offset) are skipped; a row flagged as moved
// (0x4000) is read where its pointer leads. The number of rows read must equal the row count
// of the table's definition: a read that stops early (a truncated or overwritten file) raises
// the damage error instead of giving a short table, as does every offset, length or pointer
// that leads outside its page or row. A memo or OLE value's chain of pages that visits a row
// twice, or says it is longer than the file could hold, is damage too, and so is a table whose
// values add up to far more memory than a file of its size can fill (rows that point to the
// same bytes again and again): loading any file ends within time and memory bounded by the
// file's size.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/jet/jet_file.h"
#include "platform/jet/jet_table.h"

// A table as the catalog names it.
struct JetTableEntry {
  AnsiString name;
  std::uint32_t definitionPage = 0;
  bool user = false;  // a user table (not one of the MSys tables)
};

// The catalog's own table (MSysObjects), whose definition is always on page 2.
JetTableEntry JetCatalogTable();

std::shared_ptr<JetTable> LoadJetTable(const JetFile& file, const JetTableEntry& entry);

// The tables the catalog names, read from the catalog table as loaded above: each row of
// MSysObjects whose Type is 1 (a table), its Name, its definition page (Id & 0xFFFFFF), and
// whether it is a user table (no 0x80000002 flag bit).
std::vector<JetTableEntry> JetCatalogTables(const JetFile& file, const JetTable& catalog);
