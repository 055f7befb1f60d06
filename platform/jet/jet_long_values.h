#pragma once
// Memo and OLE values of a table's rows. A row holds a 12-byte header in the value's slot: the
// value's length (30 bits) and its kind (the top 2 bits), then a pointer (page << 8 | row).
//   kind 2: the value follows the header in the row;
//   kind 1: the value is one row of a long-value page;
//   kind 0: a chain of long-value rows, each the pointer to the next (0 at the end) and a part
//           of the value.
//
// The rules of long values, each a damage error naming the table and the row:
//   - the value's length equals the bytes its row or chain holds: no fewer (a value cut
//     short) and no more (a chain that goes on past its length);
//   - its rows lie on long-value pages (Jet marks them "LVAL" where a data page names its
//     table), never among a table's rows or the catalog's;
//   - each long-value row belongs to one value, once: a chain that loops or two values that
//     share a row are damage.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/jet/jet_load_place.h"
#include "platform/jet/jet_pointed_pages.h"

class JetLongValues {
 public:
  // `owner`: the table's definition page. The objects given must outlive this one.
  JetLongValues(JetPointedPages& pointed, JetLoadPlace& place, std::uint32_t owner)
      : pointed_(pointed), place_(place), owner_(owner) {}

  // The bytes of the value whose header (and data, for kind 2) is the slot [p, p + n). They
  // stay valid until the next call.
  std::pair<const std::uint8_t*, std::size_t> Read(const std::uint8_t* p, std::size_t n);

 private:
  // Row `ptr & 0xFF` of long-value page `ptr >> 8`, marked used.
  std::pair<const std::uint8_t*, std::size_t> Row(std::uint32_t ptr);

  JetPointedPages& pointed_;
  JetLoadPlace& place_;
  std::uint32_t owner_;
  std::string value_;                 // a chained value, joined
  std::vector<std::uint32_t> chain_;  // the rows of the value being read, as pointers
};

// What a table's long values take once loaded, measured before the load from their headers
// and their rows, with no page kept (one page is read at a time): each value's length and
// whether it is text in Access's compressed form (its bytes begin FF FE), the long-value pages
// their rows lie on (the load keeps each), and the longest value joined from a chain.
//
// Each long-value row is measured once: a value that would use a row again (a chain that
// loops, two values that share a row), or that breaks another rule of long values, counts
// for nothing (its load ends in the damage error there), so the reads follow from the rows
// the file holds, never from the lengths it claims.
class JetLongValueSurvey {
 public:
  explicit JetLongValueSurvey(const JetFile& file) : file_(file) {}

  struct Value {
    std::size_t length = 0;       // the value's bytes; 0 for a value whose load ends in damage
    bool compressedText = false;  // its bytes begin with FF FE
  };
  // The value whose header (and data, for kind 2) is the slot [p, p + n).
  Value Measure(const std::uint8_t* p, std::size_t n);

  std::uint64_t Pages() const { return marks_.size(); }
  // The bytes, and the rows, of the longest value that is joined from a chain of rows.
  std::uint64_t LongestChain() const { return longestChain_; }
  std::uint64_t LongestChainRows() const { return longestChainRows_; }

 private:
  // Row `ptr & 0xFF` of long-value page `ptr >> 8`, marked measured; false when it is not a
  // sound long-value row or was measured before.
  bool Row(std::uint32_t ptr, const std::uint8_t*& row, std::size_t& size);

  const JetFile& file_;
  std::vector<std::uint8_t> page_;                   // the page read last
  std::uint32_t pageNo_ = 0;                         // its number (0: none)
  std::vector<std::uint32_t> markOfPage_;            // 1 + the index in marks_ of each page, 0: none
  std::vector<std::array<std::uint64_t, 4>> marks_;  // the rows of a page measured
  std::uint64_t longestChain_ = 0, longestChainRows_ = 0;
};
