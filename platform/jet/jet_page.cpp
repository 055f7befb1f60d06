/*
 * Reads a data page's head and row table: JetRowBounds finds where one row lies, JetRowTableFault
 * checks the table against the page's size and its free-space count, and JetPageOutsideFile names
 * a page pointer that misses the file's pages. Each reports through its return value, and the
 * caller decides what to do with it.
 */
#include "platform/jet/jet_page.h"

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"

bool JetRowBounds(const std::uint8_t* page, std::size_t pageSize, unsigned row, std::size_t& begin, std::size_t& end) {
  unsigned count = LoadU16LE(page + kJetRowCountOffset);
  // The whole table must fit the page before any offset in it is read; a count of 0 makes every
  // row fail here.
  if (row >= count || kJetRowTableOffset + 2 * static_cast<std::size_t>(count) > pageSize) return false;
  begin = LoadU16LE(page + kJetRowTableOffset + 2 * row) & kJetRowOffsetMask;
  // Rows are laid from the page's end downward, so row r ends where row r - 1 begins: with offsets
  // 4000 for row 0 and 3900 for row 1 on a 4096-byte page, row 0 is [4000, 4096) and row 1 is
  // [3900, 4000).
  end = row == 0 ? pageSize : (LoadU16LE(page + kJetRowTableOffset + 2 * (row - 1)) & kJetRowOffsetMask);
  // A row must start at or past the table's end and hold at least one byte.
  return begin >= kJetRowTableOffset + 2 * static_cast<std::size_t>(count) && begin < end && end <= pageSize;
}

std::string JetRowTableFault(const std::uint8_t* page, std::size_t pageSize, std::uint32_t pageNo) {
  const unsigned count = LoadU16LE(page + kJetRowCountOffset);
  const std::size_t tableEnd = kJetRowTableOffset + 2 * static_cast<std::size_t>(count);
  // Checked first, so the loop below never reads past the page.
  if (tableEnd > pageSize) {
    return Format("its data page %u says it has %u rows, more than fit in it", static_cast<unsigned>(pageNo), count);
  }
  // Starting at the page's end means a page with no rows must report pageSize minus the table's
  // end as free.
  std::size_t lowest = pageSize;
  for (unsigned r = 0; r < count; ++r) {
    const std::size_t at = LoadU16LE(page + kJetRowTableOffset + 2 * r) & kJetRowOffsetMask;
    if (at < lowest) lowest = at;
  }
  const unsigned free = LoadU16LE(page + kJetFreeSpaceOffset);
  // A row that starts inside the table is a fault of its own, named where the row is read.
  if (lowest >= tableEnd && free != lowest - tableEnd) {
    return Format("its data page %u says it has %u bytes free, but its rows leave %u", static_cast<unsigned>(pageNo),
                  free, static_cast<unsigned>(lowest - tableEnd));
  }
  return {};
}

std::string JetPageOutsideFile(const JetFile& file, std::uint64_t page) {
  // Page 0 holds the file's header, so no pointer may lead there.
  if (page == 0) return "page 0, the file's header";
  if (page < file.PageCount()) return {};
  return Format("page %llu, beyond the file's last page %u", static_cast<unsigned long long>(page),
                static_cast<unsigned>(file.PageCount() - 1));
}
