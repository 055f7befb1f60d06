#include "platform/jet/jet_page.h"

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"

bool JetRowBounds(const std::uint8_t* page, std::size_t pageSize, unsigned row, std::size_t& begin, std::size_t& end) {
  unsigned count = LoadU16LE(page + kJetRowCountOffset);
  if (row >= count || kJetRowTableOffset + 2 * static_cast<std::size_t>(count) > pageSize) return false;
  begin = LoadU16LE(page + kJetRowTableOffset + 2 * row) & kJetRowOffsetMask;
  end = row == 0 ? pageSize : (LoadU16LE(page + kJetRowTableOffset + 2 * (row - 1)) & kJetRowOffsetMask);
  return begin >= kJetRowTableOffset + 2 * static_cast<std::size_t>(count) && begin < end && end <= pageSize;
}

std::string JetPageOutsideFile(const JetFile& file, std::uint64_t page) {
  if (page == 0) return "page 0, the file's header";
  if (page < file.PageCount()) return {};
  return Format("page %llu, beyond the file's last page %u", static_cast<unsigned long long>(page),
                static_cast<unsigned>(file.PageCount() - 1));
}
