#pragma once
// Reads one whole table of a Jet 4 file into a JetTable.
//
// libmdb reads the table's definition (its columns) and its page usage map; the rows are read
// here, page by page, straight from the file: each row's null mask decides NULL (libmdb's
// bind interface cannot tell NULL from ""), text is decoded from UCS-2 to ANSI at once, and
// memo and OLE values are followed through their long-value pages in full.
//
// Rows flagged deleted (0x8000 in the row offset) are skipped; a row flagged as moved
// (0x4000) is read where its pointer leads. The number of rows read must equal the row count
// of the table's definition: a read that stops early (a truncated or overwritten file) raises
// the damage error instead of giving a short table, as does every offset, length or pointer
// that leads outside its page or row.

#include <memory>

#include "platform/jet/jet_file.h"
#include "platform/jet/jet_table.h"

std::shared_ptr<JetTable> LoadJetTable(const JetFile& file, const JetFile::TableEntry& entry);
