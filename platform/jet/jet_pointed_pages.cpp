#include "platform/jet/jet_pointed_pages.h"

JetPointedPages::Slot& JetPointedPages::SlotOf(std::uint32_t page) {
  if (slotOfPage_.empty()) slotOfPage_.assign(file_.PageCount(), 0);
  std::uint32_t& slot = slotOfPage_[page];
  if (slot == 0) {
    Slot s;
    s.bytes.reset(new std::uint8_t[file_.PageSize()]);  // filled by the read
    file_.ReadPages(page, 1, s.bytes.get());
    slots_.push_back(std::move(s));
    slot = static_cast<std::uint32_t>(slots_.size());
  }
  return slots_[slot - 1];
}

const std::uint8_t* JetPointedPages::Page(std::uint32_t page) { return SlotOf(page).bytes.get(); }

bool JetPointedPages::Use(std::uint32_t page, unsigned row) {
  std::uint64_t& word = SlotOf(page).used[(row >> 6) & 3];
  const std::uint64_t bit = std::uint64_t{1} << (row & 63);
  if (word & bit) return false;
  word |= bit;
  return true;
}
