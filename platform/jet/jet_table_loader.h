#pragma once
// Reads one whole table of a Jet 4 file into a JetTable.
//
// The table's definition (its columns) and its page usage map are read by jet_table_def.h, the
// rows here, page by page, straight from the file: each row's null mask decides NULL (libmdb's
// bind interface cannot tell NULL from ""), text is decoded from UCS-2 to ANSI at once, and
// memo and OLE values are followed through their long-value pages in full.
//
// Rows flagged deleted (0x8000 in the row offset) are skipped; a relocated row (0x4000) is
// read where its pointer leads, in its pointer's place. Every offset, length or pointer that
// leads outside its page or row raises the damage error. The definition's row count is no
// check: Access does not always keep it up to date.
//
// A sound Jet file uses each physical row once, and so does this reader: a data row is read by
// the scan of the table's pages or through one relocation pointer (whose target Jet flags
// deleted, so the scan skips it), never both and never twice; a long-value row belongs to one
// memo or OLE value, once; the definition gives each column slot of a row to one column. A
// second use of a row is damage. So the work and the memory of a load follow from what the
// file holds, whatever its pointers say, and the pages pointers lead to are each read once.

#include <cstdint>
#include <memory>

#include "platform/jet/jet_file.h"
#include "platform/jet/jet_table.h"
#include "platform/jet/jet_table_def.h"

// A table as the catalog names it.
struct JetTableEntry {
  AnsiString name;
  std::uint32_t definitionPage = 0;
  bool user = false;  // a user table (not one of the MSys tables)
};

// Reads the table's definition and then its rows.
std::shared_ptr<JetTable> LoadJetTable(const JetFile& file, const JetTableEntry& entry);
// Reads the rows of a table whose definition has been read.
std::shared_ptr<JetTable> LoadJetTable(const JetFile& file, const JetTableEntry& entry, const JetTableDef& def);
