#pragma once
// The pages that a table's pointers lead to (relocated rows, memo and OLE values), each read
// from the file once and kept while the table is loaded, with a mark for each row that a
// pointer has used.
//
// Pointers can lead anywhere in any order (rows relocated by edits, long values written over
// years), so each page is read at most once however its rows are reached: the reads and the
// memory follow from the pages pointed to, never from the number of pointers. The marks hold
// a file to the rule that every row is reached by one pointer only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/jet/jet_file.h"
#include "platform/jet/jet_load_place.h"

class JetPointedPages {
 public:
  explicit JetPointedPages(const JetFile& file) : file_(file) {}

  // The bytes of page `page` (inside the file: the caller checks), read on first use. They
  // stay where they are until this object goes.
  const std::uint8_t* Page(std::uint32_t page);

  // Page `page`, which a pointer of the kind `what` ("a relocated row") leads to, as Page();
  // it must be a data page inside the file whose row table is sound (jet_page.h), else the
  // damage error through `place`. The row table is checked once a page.
  const std::uint8_t* DataPage(std::uint32_t page, const char* what, const JetLoadPlace& place);

  // The bytes of page `page` when they are here already, else null.
  const std::uint8_t* Find(std::uint32_t page) const {
    return page < slotOfPage_.size() && slotOfPage_[page] ? slots_[slotOfPage_[page] - 1].bytes.get() : nullptr;
  }
  // Keeps a copy of page `page` (inside the file, not here yet), read by the caller, so that a
  // pointer that leads there later need not read it again.
  void Keep(std::uint32_t page, const std::uint8_t* bytes);

  // Marks row `row` (below 256, as a pointer's row byte) of page `page` as used; false when
  // it already was. The page must have been asked for with Page().
  bool Use(std::uint32_t page, unsigned row);

 private:
  struct Slot {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t used[4] = {};  // one bit per row a pointer can name
    bool checked = false;        // its row table held to the rules
  };
  Slot& SlotOf(std::uint32_t page);
  Slot& NewSlot(std::uint32_t page);

  const JetFile& file_;
  std::vector<std::uint32_t> slotOfPage_;  // 1 + the slot of each page read, 0: not read
  std::vector<Slot> slots_;
};
