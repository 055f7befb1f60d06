#pragma once
// Reads one whole table of a Jet 4 file into a JetTable.
//
// The table's definition (its columns) and its page usage map are read by jet_table_def.h, the
// rows here, page by page, straight from the file: each row's null mask decides NULL (libmdb's
// bind interface cannot tell NULL from ""), text is decoded from UCS-2 to ANSI at once, and
// memo and OLE values are followed through their long-value pages in full.
//
// A sound Jet file obeys rules that this reader holds every table to, so that damage is an
// error naming the table and the place (the page, the row, the column) and the rule, never
// other values, and the work and memory of a load follow from what the file holds, whatever
// its pointers and counts say. Each rule holds on every file Access wrote that we have seen;
// each is held in one place:
//   - the catalog: no two objects share an Id (jet_catalog.h); a user table's entry leads to
//     a user table's definition (LoadJetTable below);
//   - the definition (jet_table_def.h): each column slot of a row belongs to one column; each
//     column has a type Jet 4 defines, a name without control characters, and a fixed size
//     that fits its type; the page usage map is not the free-space map, and its bitmap pages
//     are usage map pages;
//   - pages and pointers (jet_row_scan.h): every page the usage map lists is a data page of
//     the table, a page holds at most 256 rows, each physical row is read once (by the scan
//     or one relocation pointer, which leads to a deleted row that is no pointer itself);
//   - every data and long-value page's row table: it fits in the page, and the page's free
//     space is the room between it and the lowest row (jet_page.h);
//   - a row's own bytes: its layout, in either shape Access writes, its offsets in order, a
//     slot for each present column (jet_row_layout.h); the null mask decides NULL, so a NULL
//     column's slot may hold bytes;
//   - long values: their lengths equal their bytes, their rows lie on long-value pages and
//     belong to one value, once (jet_long_values.h).
// Rows flagged deleted are skipped; a relocated row is read where its pointer leads, in its
// pointer's place. The definition's row count is no check: Access does not always keep it up
// to date. What a load takes in memory is known before it is taken (jet_load_memory.h): bounded
// from the file's size and the table's pages, and where that bound is more than the process
// can have, counted from what the table's pages and long values hold; a table that needs more
// is refused in words before its rows are read, and a load that runs out of memory midway all
// the same (memory taken meanwhile by another part of the process) ends in that message, with
// the figures of its start (the bound, when the load started on it).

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
