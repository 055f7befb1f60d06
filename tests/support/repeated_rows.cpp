/*
 * Grows a Jet 4 fixture in a copy of its bytes. It reads kray's definition page, finds the
 * usage-map row that page names, and collects each page the map's bitmap pages mark whose first
 * byte is kDataPage. It then appends copies of those pages, marks each copy in the bitmaps (adding
 * bitmap pages where a slot has none) and multiplies the row count. Every read is checked first,
 * so a file of another shape raises std::runtime_error rather than reading out of range.
 */
#include "tests/support/repeated_rows.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/core/little_endian.h"

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::uint32_t kKrayDefinition = 24;
// Each bitmap page keeps 4 bytes before its bits, so one page covers (4096 - 4) * 8 = 32736 pages.
constexpr std::size_t kBitmapSpan = (kPage - 4) * 8;  // pages one bitmap page covers
constexpr unsigned char kDataPage = 0x01, kDefinitionPage = 0x02, kBitmapPage = 0x05;

void Check(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(std::string("RepeatKrayRows: ") + what);
}

char* PageAt(std::string& d, std::size_t page) { return d.data() + page * kPage; }

}  // namespace

std::string RepeatKrayRows(const std::string& fixtureBytes, int copies) {
  Check(copies >= 1, "at least one copy");
  std::string d = fixtureBytes;
  Check(d.size() % kPage == 0 && d.size() > (kKrayDefinition + 1) * kPage, "not a file of whole pages");
  char* definition = PageAt(d, kKrayDefinition);
  Check(static_cast<unsigned char>(definition[0]) == kDefinitionPage, "page 24 is not a table definition");

  // The usage map: a row (page << 8 | row) of kind 1, naming bitmap pages.
  const std::uint32_t map = LoadU32LE(definition + 55);
  // A stored value of 0x1A03, for example, names row 3 on page 26.
  const std::size_t mapPage = map >> 8, mapRow = map & 0xFF;
  Check(mapPage < d.size() / kPage, "the usage map lies outside the file");
  const char* mp = PageAt(d, mapPage);
  Check(mapRow < LoadU16LE(mp + 12), "the usage map's row is not there");
  const std::size_t begin = LoadU16LE(mp + 14 + 2 * mapRow) & 0x1FFF;
  // Rows are read as laid out from the page's end downward: row 0 ends at the page end, and each
  // later row ends where the row before it begins.
  const std::size_t end = mapRow == 0 ? kPage : LoadU16LE(mp + 14 + 2 * (mapRow - 1)) & 0x1FFF;
  Check(begin < end && end <= kPage && mp[begin] == 1, "the usage map is not one of bitmap pages");
  // After one kind byte the row holds 4-byte page numbers, so a row from 4000 to 4096 gives (96 -
  // 1) / 4 = 23 slots.
  const std::size_t mapAt = mapPage * kPage + begin, mapSlots = (end - begin - 1) / 4;

  auto bitmapOf = [&](std::size_t slot) { return LoadU32LE(d.data() + mapAt + 1 + 4 * slot); };
  std::vector<std::size_t> dataPages;
  for (std::size_t slot = 0; slot < mapSlots; ++slot) {
    if (const std::uint32_t bitmap = bitmapOf(slot)) {
      for (std::size_t i = 0; i < kBitmapSpan; ++i) {
        if (!(static_cast<unsigned char>(d[bitmap * kPage + 4 + i / 8]) >> (i % 8) & 1)) continue;
        const std::size_t page = slot * kBitmapSpan + i;
        if (static_cast<unsigned char>(d[page * kPage]) == kDataPage) dataPages.push_back(page);
      }
    }
  }
  Check(!dataPages.empty(), "the table has no data pages");

  auto mark = [&](std::size_t page) {
    // Page 40000 lies in slot 1 at bit 7264, that is bit 0 of byte 4 + 908 of that slot's bitmap
    // page.
    const std::size_t slot = page / kBitmapSpan, i = page % kBitmapSpan;
    Check(slot < mapSlots, "the usage map cannot name that many pages");
    std::uint32_t bitmap = bitmapOf(slot);
    if (!bitmap) {
      bitmap = static_cast<std::uint32_t>(d.size() / kPage);
      std::string page(kPage, '\0');
      page[0] = static_cast<char>(kBitmapPage);
      page[1] = 0x01;
      d += page;
      StoreU32LE(d.data() + mapAt + 1 + 4 * slot, bitmap);
    }
    d[bitmap * kPage + 4 + i / 8] = static_cast<char>(d[bitmap * kPage + 4 + i / 8] | (1 << (i % 8)));
  };
  d.reserve(d.size() + dataPages.size() * (static_cast<std::size_t>(copies) - 1) * kPage + 4 * kPage);
  // Only the pages found before this loop are copied, so with copies = 3 and two data pages, four
  // pages are appended.
  for (int copy = 1; copy < copies; ++copy) {
    for (const std::size_t page : dataPages) {
      const std::size_t at = d.size() / kPage;
      const std::string bytes = d.substr(page * kPage, kPage);
      d += bytes;
      mark(at);
    }
  }
  // The definition's row count (a hint to the reader) says what the table now holds.
  definition = PageAt(d, kKrayDefinition);
  StoreU32LE(definition + 16, LoadU32LE(definition + 16) * static_cast<std::uint32_t>(copies));
  return d;
}
