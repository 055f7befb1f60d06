/*
 * Turns a memo or OLE slot into the value's bytes, following its kind, and raises a damage error
 * for each rule a value breaks. JetLongValues::Read checks the header's length against the row or
 * chain, and its Row gets each long-value page from JetPointedPages and marks each row there as
 * used. chain_ lists the rows of the current value, so that a reused row can be named as a loop or
 * as a row shared with another value. JetLongValueSurvey::Measure walks values the same way
 * without raising errors: anything wrong gives length 0. Its Row reads one page at a time and
 * marks measured rows in one 256-bit set per page.
 */
#include "platform/jet/jet_long_values.h"

#include <algorithm>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_page.h"

namespace {

// Read here are the 4-byte length-and-kind word at 0 and the 4-byte pointer at 4.
constexpr std::size_t kHeader = 12;
constexpr std::size_t kNextPointer = 4;  // each row of a chain begins with the next's pointer

}  // namespace

std::pair<const std::uint8_t*, std::size_t> JetLongValues::Read(const std::uint8_t* p, std::size_t n) {
  if (n < kHeader) place_.Damaged("a memo or OLE value's header is cut short");
  const std::uint32_t word = LoadU32LE(p);
  // The length is the low 30 bits and the kind the top 2. Example: 0x80000010 is kind 2 with
  // length 16.
  const std::size_t length = word & 0x3FFFFFFF;
  // Cleared for each value, so a reused row found in chain_ means this value loops.
  chain_.clear();
  switch (word >> 30) {
    case 2:  // the value follows the header in the row
      // Example: a 30-byte slot must claim exactly 18 bytes.
      if (length != n - kHeader) {
        place_.Damaged(Format("a memo or OLE value says it has %zu bytes, but its row holds %zu", length, n - kHeader));
      }
      return {p + kHeader, length};
    case 1: {  // the value is one row of a long-value page
      auto [row, size] = Row(LoadU32LE(p + 4));
      if (size != length) {
        place_.Damaged(
            Format("a memo or OLE value says it has %zu bytes, but its long-value row holds %zu", length, size));
      }
      return {row, length};
    }
    case 0: {  // a chain of long-value rows
      // Each row of the chain holds part of the value, so the value is never longer than the
      // rows of the file's other pages can hold.
      const JetFile& file = place_.File();
      // Each row carries at most the page less the row table's start, a 2-byte offset and the
      // 4-byte next pointer. The length is bounded by that before any row is read.
      const std::uint64_t otherPages = file.PageCount() - 1;
      if (length > otherPages * (file.PageSize() - kJetRowTableOffset - 2 - kNextPointer)) {
        place_.Damaged(Format("a memo or OLE value says it has %zu bytes, more than the file holds", length));
      }
      // Reusing value_ invalidates the bytes returned by the previous call.
      value_.clear();
      std::uint32_t ptr = LoadU32LE(p + 4);
      std::size_t remaining = length;
      while (remaining > 0) {
        if (ptr == 0) place_.Damaged("a memo or OLE value's chain of pages ends before its length");
        auto [row, size] = Row(ptr);
        if (size < kNextPointer) place_.Damaged("a memo or OLE value's row is cut short");
        const std::size_t part = size - kNextPointer;
        if (part == 0) place_.Damaged("a memo or OLE value's chain of pages holds an empty row");
        // A row holding more than is left means the chain holds more than its length.
        if (part > remaining) {
          place_.Damaged(
              Format("a memo or OLE value says it has %zu bytes, but its chain of pages holds more", length));
        }
        value_.append(reinterpret_cast<const char*>(row + kNextPointer), part);
        remaining -= part;
        // The first 4 bytes of each row point to the next row.
        ptr = LoadU32LE(row);
      }
      // Once the length is met, the chain must end with pointer 0.
      if (ptr != 0) {
        place_.Damaged(Format("a memo or OLE value says it has %zu bytes, but its chain of pages goes on", length));
      }
      return {reinterpret_cast<const std::uint8_t*>(value_.data()), value_.size()};
    }
    default: place_.Damaged("a memo or OLE value has an unknown kind");
  }
}

std::pair<const std::uint8_t*, std::size_t> JetLongValues::Row(std::uint32_t ptr) {
  const JetFile& file = place_.File();
  // 24 bits of page and 8 bits of row.
  const std::uint32_t pg = ptr >> 8;
  const unsigned row = ptr & 0xFF;
  const std::uint8_t* page = pointed_.DataPage(pg, "a memo or OLE value", place_);
  // Tested before the LVAL mark so that a pointer into the table's own rows gets its own message.
  if (LoadU32LE(page + kJetPageOwnerOffset) == owner_) {
    place_.Damaged(
        Format("a memo or OLE value points to page %u, which holds the table's rows", static_cast<unsigned>(pg)));
  }
  if (std::memcmp(page + kJetPageOwnerOffset, kJetLongValueOwner, sizeof kJetLongValueOwner) != 0) {
    place_.Damaged(
        Format("a memo or OLE value points to page %u, which is not a long-value page", static_cast<unsigned>(pg)));
  }
  std::size_t b, e;
  if (!JetRowBounds(page, file.PageSize(), row, b, e)) place_.Damaged("a memo or OLE value points outside its page");
  // A false return from Use means the row was used before; chain_ tells whether this value used
  // it.
  if (!pointed_.Use(pg, row)) {
    if (std::find(chain_.begin(), chain_.end(), ptr) != chain_.end()) {
      place_.Damaged(Format("a memo or OLE value's chain of pages loops back to row %u of page %u", row,
                            static_cast<unsigned>(pg)));
    }
    place_.Damaged(Format("a memo or OLE value uses row %u of page %u, which another memo or OLE value uses as well",
                          row, static_cast<unsigned>(pg)));
  }
  chain_.push_back(ptr);
  return {page + b, e - b};
}

// Follows the same rules as JetLongValues::Read, but each failure returns an empty Value, with
// length 0, instead of raising an error.
JetLongValueSurvey::Value JetLongValueSurvey::Measure(const std::uint8_t* p, std::size_t n) {
  if (n < kHeader) return {};
  const std::uint32_t word = LoadU32LE(p);
  const std::size_t length = word & 0x3FFFFFFF;
  auto compressed = [](const std::uint8_t* b, std::size_t size) { return size >= 2 && b[0] == 0xFF && b[1] == 0xFE; };
  switch (word >> 30) {
    case 2:
      if (length != n - kHeader) return {};
      return {length, compressed(p + kHeader, length)};
    case 1: {
      const std::uint8_t* row;
      std::size_t size;
      // Rejected if the row is unsound, was measured before, or does not match the length.
      if (!Row(LoadU32LE(p + 4), row, size) || size != length) return {};
      return {length, compressed(row, size)};
    }
    case 0: {
      const std::uint64_t otherPages = file_.PageCount() - 1;
      if (length > otherPages * (file_.PageSize() - kJetRowTableOffset - 2 - kNextPointer)) return {};
      std::uint8_t first[2];
      std::size_t have = 0, remaining = length;
      std::uint64_t rows = 0;
      std::uint32_t ptr = LoadU32LE(p + 4);
      while (remaining > 0) {
        const std::uint8_t* row;
        std::size_t size;
        if (ptr == 0 || !Row(ptr, row, size) || size <= kNextPointer || size - kNextPointer > remaining) return {};
        // The first two value bytes may span rows. Example: a first row with 1 data byte takes the
        // second from the next row.
        for (std::size_t i = kNextPointer; i < size && have < 2; ++i) first[have++] = row[i];
        remaining -= size - kNextPointer;
        ++rows;
        ptr = LoadU32LE(row);
      }
      if (ptr != 0) return {};
      // Only a chain that ends exactly at its length is counted.
      longestChain_ = std::max<std::uint64_t>(longestChain_, length);
      longestChainRows_ = std::max(longestChainRows_, rows);
      return {length, compressed(first, have)};
    }
    default: return {};
  }
}

bool JetLongValueSurvey::Row(std::uint32_t ptr, const std::uint8_t*& row, std::size_t& size) {
  const std::uint32_t pg = ptr >> 8;
  const unsigned r = ptr & 0xFF;
  if (pg == 0 || pg >= file_.PageCount()) return false;
  if (pg != pageNo_) {
    page_.resize(file_.PageSize());
    // Cleared before the read, so a read that throws leaves no page number matched to a
    // part-filled buffer.
    pageNo_ = 0;
    file_.ReadPages(pg, 1, page_.data());
    pageNo_ = pg;
  }
  const std::uint8_t* page = page_.data();
  if (page[0] != kJetDataPage ||
      std::memcmp(page + kJetPageOwnerOffset, kJetLongValueOwner, sizeof kJetLongValueOwner) != 0) {
    return false;
  }
  std::size_t b, e;
  if (!JetRowBounds(page, file_.PageSize(), r, b, e)) return false;
  // Allocated on the first sound row, with one entry per page of the file.
  if (markOfPage_.empty()) markOfPage_.assign(file_.PageCount(), 0);
  if (!markOfPage_[pg]) {
    // A page counts in Pages() once any row on it is marked, even if the value it belongs to later
    // fails.
    marks_.push_back({});
    markOfPage_[pg] = static_cast<std::uint32_t>(marks_.size());
  }
  // Four 64-bit words give one bit per 8-bit row number. Example: row 70 is word 1, bit 6.
  std::uint64_t& word = marks_[markOfPage_[pg] - 1][r >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (r & 63);
  if (word & bit) return false;
  word |= bit;
  row = page + b;
  size = e - b;
  return true;
}
