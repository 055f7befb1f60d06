/*
 * Caches pages reached through row pointers, one heap buffer per page, and records which rows of
 * each page have been used. slotOfPage_ maps a page number to its slot's index plus one and is
 * sized to the file's page count on first use. SlotOf reads a page from the file the first time it
 * is asked for, Keep stores bytes already at hand, and DataPage also checks, once per page, that
 * the page is a data page with a sound row table.
 */
#include "platform/jet/jet_pointed_pages.h"

#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_page.h"

JetPointedPages::Slot& JetPointedPages::NewSlot(std::uint32_t page) {
  if (slotOfPage_.empty()) slotOfPage_.assign(file_.PageCount(), 0);
  Slot s;
  s.bytes.reset(new std::uint8_t[file_.PageSize()]);  // filled by the caller
  slots_.push_back(std::move(s));
  // Index plus one, so that 0 can mean no slot.
  slotOfPage_[page] = static_cast<std::uint32_t>(slots_.size());
  return slots_.back();
}

JetPointedPages::Slot& JetPointedPages::SlotOf(std::uint32_t page) {
  if (!slotOfPage_.empty() && slotOfPage_[page]) return slots_[slotOfPage_[page] - 1];
  Slot& s = NewSlot(page);
  try {
    file_.ReadPages(page, 1, s.bytes.get());
  } catch (...) {
    // Undoing the slot makes a later call retry the read instead of returning bytes never filled.
    slotOfPage_[page] = 0;
    slots_.pop_back();
    throw;
  }
  return s;
}

void JetPointedPages::Keep(std::uint32_t page, const std::uint8_t* bytes) {
  std::memcpy(NewSlot(page).bytes.get(), bytes, file_.PageSize());
}

const std::uint8_t* JetPointedPages::Page(std::uint32_t page) { return SlotOf(page).bytes.get(); }

bool JetPointedPages::Use(std::uint32_t page, unsigned row) {
  // Four 64-bit words cover the 256 rows a page can hold; the mask keeps any row number within
  // them.
  std::uint64_t& word = SlotOf(page).used[(row >> 6) & 3];
  const std::uint64_t bit = std::uint64_t{1} << (row & 63);
  // False when the row was used before, so each row is taken once.
  if (word & bit) return false;
  word |= bit;
  return true;
}

const std::uint8_t* JetPointedPages::DataPage(std::uint32_t page, const char* what, const JetLoadPlace& place) {
  // Checked before SlotOf, which indexes slotOfPage_ by the page number.
  if (const std::string outside = JetPageOutsideFile(file_, page); !outside.empty()) {
    place.Damaged(std::string(what) + " points to " + outside);
  }
  Slot& slot = SlotOf(page);
  const std::uint8_t* bytes = slot.bytes.get();
  // The checks run on a page's first use only; later uses see the same bytes.
  if (!slot.checked) {
    if (bytes[0] != kJetDataPage) {
      place.Damaged(Format("%s points to page %u, which is not a data page", what, static_cast<unsigned>(page)));
    }
    if (const std::string fault = JetRowTableFault(bytes, file_.PageSize(), page); !fault.empty()) {
      place.Damaged(fault);
    }
    slot.checked = true;
  }
  return bytes;
}
