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
