#pragma once
// The page-level structure of a Jet 4 file that every reader of rows shares: page kinds, a
// data page's row table and its row flags, where a row lies on its page, and how a page
// pointer that leads outside the file is described in damage messages.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/jet/jet_file.h"

// The first byte of a page says its kind.
inline constexpr std::uint8_t kJetDataPage = 0x01;        // rows of a table, or long values
inline constexpr std::uint8_t kJetDefinitionPage = 0x02;  // a table definition

// A data page: its free space at 2 (the room between its row table and its lowest row), the
// owner (the table's definition page; "LVAL" on long-value pages) at 4, the row count at 12,
// then one 16-bit row offset per row from 14 on, its top bits flags.
inline constexpr std::size_t kJetFreeSpaceOffset = 2;
inline constexpr std::size_t kJetPageOwnerOffset = 4;
inline constexpr std::size_t kJetRowCountOffset = 12;
inline constexpr std::size_t kJetRowTableOffset = 14;
inline constexpr std::uint16_t kJetRowOffsetMask = 0x1FFF;
// A pointer names a row with one byte, so a data page holds at most 256 rows.
inline constexpr unsigned kJetMaxRowsOfPage = 256;
// Flags of a row offset. A deleted row is skipped by a table scan; Jet also marks so the row
// a relocated row's pointer leads to, so that only the pointer reaches it. A relocated row's
// place holds a 4-byte pointer (page << 8 | row) to where its bytes went when it grew.
inline constexpr std::uint16_t kJetDeletedRow = 0x8000;
inline constexpr std::uint16_t kJetRelocatedRow = 0x4000;
// Long-value pages (memo and OLE values) name no table as their owner but carry "LVAL" there.
inline constexpr std::uint8_t kJetLongValueOwner[4] = {'L', 'V', 'A', 'L'};

// The bounds [begin, end) of row `row` of a data page (a row ends where the row before it
// starts; row 0 at the page's end), flags masked off; false when the page has no such row or
// its offsets are out of order.
bool JetRowBounds(const std::uint8_t* page, std::size_t pageSize, unsigned row, std::size_t& begin, std::size_t& end);

// What is wrong with data page `pageNo`'s row table (its kind and owner aside), from the page's
// head and row table alone: a row count whose table does not fit the page, or a free space
// that is not the room between the table and the lowest row (the page's end for no rows), as
// Access keeps it on every data and long-value page. A row that starts inside the table is
// left to the reading of that row (JetRowBounds). Empty for a sound table.
std::string JetRowTableFault(const std::uint8_t* page, std::size_t pageSize, std::uint32_t pageNo);

// Where a page pointer leads when that is outside the file's pages: "page 0, the file's
// header" or "page N, beyond the file's last page M"; empty for a page inside the file.
std::string JetPageOutsideFile(const JetFile& file, std::uint64_t page);
