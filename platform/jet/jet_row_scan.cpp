#include "platform/jet/jet_row_scan.h"

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_page.h"

namespace {

constexpr std::uint32_t kRunPages = 64;  // pages read with one call

}  // namespace

JetRowScan::JetRowScan(const JetTableDef& def, std::uint32_t owner, JetPointedPages& pointed, JetLoadPlace& place)
    : file_(place.File()),
      def_(def),
      owner_(owner),
      pointed_(pointed),
      place_(place),
      pageSize_(place.File().PageSize()) {}

bool JetRowScan::ReadRun() {
  const std::vector<std::uint32_t>& pages = def_.dataPages;
  if (nextPage_ >= pages.size()) return false;
  std::uint32_t run = 1;
  while (nextPage_ + run < pages.size() && run < kRunPages && pages[nextPage_ + run] == pages[nextPage_] + run) ++run;
  run_.resize(static_cast<std::size_t>(kRunPages) * pageSize_);
  runFirst_ = pages[nextPage_];
  runCount_ = run;
  runAt_ = 0;
  nextPage_ += run;
  // A page a pointer has led to already is here: it is not read (nor decoded) again.
  std::uint64_t known = 0;
  for (std::uint32_t k = 0; k < run; ++k) {
    runPages_[k] = pointed_.Find(runFirst_ + k);
    if (runPages_[k]) known |= std::uint64_t{1} << k;
    else runPages_[k] = run_.data() + k * pageSize_;
  }
  file_.ReadPages(runFirst_, run, run_.data(), known);
  if (file_.Encoded()) KeepPossibleTargets(known);
  return true;
}

// A relocation pointer leads to a deleted row that is no pointer. Of an encoded file, a page
// that holds such a row is kept once decoded, so that a pointer read later finds it decoded:
// each page is decoded once. A plain file's page is read again instead, a copy from the
// system's cache.
void JetRowScan::KeepPossibleTargets(std::uint64_t known) {
  for (std::uint32_t k = 0; k < runCount_; ++k) {
    if ((known >> k) & 1) continue;
    const std::uint8_t* page = runPages_[k];
    if (page[0] != kJetDataPage || LoadU32LE(page + kJetPageOwnerOffset) != owner_) continue;
    const unsigned count = LoadU16LE(page + kJetRowCountOffset);
    if (count > kJetMaxRowsOfPage || kJetRowTableOffset + 2 * static_cast<std::size_t>(count) > pageSize_) continue;
    for (unsigned r = 0; r < count; ++r) {
      const std::uint16_t flags = LoadU16LE(page + kJetRowTableOffset + 2 * r) & ~kJetRowOffsetMask;
      if (flags == kJetDeletedRow) {
        pointed_.Keep(runFirst_ + k, page);
        break;
      }
    }
  }
}

unsigned JetRowScan::RowsOfPage(const std::uint8_t* page, std::uint32_t pg) const {
  if (page[0] != kJetDataPage || LoadU32LE(page + kJetPageOwnerOffset) != owner_) {
    if (def_.mapOfEveryPage) return 0;
    place_.Damaged(
        Format("its page usage map lists page %u, which is not one of its data pages", static_cast<unsigned>(pg)));
  }
  const unsigned count = LoadU16LE(page + kJetRowCountOffset);
  if (count > kJetMaxRowsOfPage) {
    place_.Damaged(Format("its data page %u says it has %u rows; a page holds at most %u", static_cast<unsigned>(pg),
                          count, kJetMaxRowsOfPage));
  }
  if (const std::string fault = JetRowTableFault(page, pageSize_, pg); !fault.empty()) place_.Damaged(fault);
  return count;
}

JetPagesSurvey JetRowScan::Survey() {
  // The head of a page (its kind, owner, row count and row table) is all that is read, a page
  // at a time, so that the survey itself takes next to no memory.
  std::uint8_t head[kJetRowTableOffset + 2 * kJetMaxRowsOfPage];
  JetPagesSurvey survey;
  for (const std::uint32_t pg : def_.dataPages) {
    file_.ReadPageHead(pg, sizeof head, head);
    const unsigned count = RowsOfPage(head, pg);
    if (count == 0) continue;
    for (unsigned r = 0; r < count; ++r) {
      if (!(LoadU16LE(head + kJetRowTableOffset + 2 * r) & kJetDeletedRow)) ++survey.rows;
    }
    survey.rowBytes += pageSize_ - (kJetRowTableOffset + 2 * count);
  }
  return survey;
}

std::size_t JetRowScan::BufferBytes() const { return static_cast<std::size_t>(kRunPages) * pageSize_; }

bool JetRowScan::Next(const std::uint8_t*& row, std::size_t& len) {
  for (;;) {
    while (!page_ || nextRow_ >= rowCount_) {
      place_.BetweenRows();
      page_ = nullptr;
      if (runAt_ >= runCount_ && !ReadRun()) return false;
      const std::uint8_t* page = runPages_[runAt_];
      pageNo_ = runFirst_ + runAt_++;
      rowCount_ = RowsOfPage(page, pageNo_);
      nextRow_ = 0;
      if (rowCount_ == 0) continue;
      page_ = page;
      PrefetchRelocatedRows(page_, rowCount_);
    }
    const unsigned r = nextRow_++;
    const std::uint16_t raw = LoadU16LE(page_ + kJetRowTableOffset + 2 * r);
    if (raw & kJetDeletedRow) continue;
    place_.AtRow(pageNo_, r);
    std::size_t begin, end;
    if (!JetRowBounds(page_, pageSize_, r, begin, end)) place_.Damaged("a row lies outside its page");
    if (raw & kJetRelocatedRow) {
      if (end - begin < 4) place_.Damaged("a relocated row's pointer is cut short");
      RelocatedRow(LoadU32LE(page_ + begin), row, len);
    } else {
      row = page_ + begin;
      len = end - begin;
    }
    return true;
  }
}

// Relocated rows lie on pages read at random (edits relocate rows in any order), so each costs
// a few trips to memory; asking for the rows of a whole page at once lets those overlap. Only
// pages and rows inside the file and their pages are touched here: the reading checks all.
void JetRowScan::PrefetchRelocatedRows(const std::uint8_t* page, unsigned count) {
  const std::uint8_t* targets[kJetMaxRowsOfPage];
  unsigned rows[kJetMaxRowsOfPage];
  unsigned n = 0;
  for (unsigned r = 0; r < count; ++r) {
    const std::uint16_t raw = LoadU16LE(page + kJetRowTableOffset + 2 * r);
    if ((raw & (kJetDeletedRow | kJetRelocatedRow)) != kJetRelocatedRow) continue;
    const std::size_t begin = raw & kJetRowOffsetMask;
    if (begin + 4 > pageSize_) continue;
    const std::uint32_t ptr = LoadU32LE(page + begin);
    if (ptr >> 8 == 0 || ptr >> 8 >= file_.PageCount()) continue;
    targets[n] = pointed_.Page(ptr >> 8);
    rows[n] = ptr & 0xFF;
    __builtin_prefetch(targets[n] + kJetRowTableOffset + 2 * rows[n]);
    ++n;
  }
  for (unsigned i = 0; i < n; ++i) {
    const std::size_t at = kJetRowTableOffset + 2 * rows[i];
    const std::size_t begin = LoadU16LE(targets[i] + at) & kJetRowOffsetMask;
    if (begin >= pageSize_) continue;
    __builtin_prefetch(targets[i] + begin);
    if (begin + 64 < pageSize_) __builtin_prefetch(targets[i] + begin + 64);
  }
}

void JetRowScan::RelocatedRow(std::uint32_t ptr, const std::uint8_t*& row, std::size_t& len) {
  const std::uint32_t pg = ptr >> 8;
  const unsigned r = ptr & 0xFF;
  const std::uint8_t* page = pointed_.DataPage(pg, "a relocated row", place_);
  if (LoadU32LE(page + kJetPageOwnerOffset) != owner_) place_.Damaged("a relocated row points to another table");
  std::size_t b, e;
  if (!JetRowBounds(page, pageSize_, r, b, e)) place_.Damaged("a relocated row points outside its page");
  const std::uint16_t flags = LoadU16LE(page + kJetRowTableOffset + 2 * r) & ~kJetRowOffsetMask;
  if (!(flags & kJetDeletedRow)) {
    place_.Damaged(Format("a relocated row points to row %u of page %u, which the table also reads as a row of its own",
                          r, static_cast<unsigned>(pg)));
  }
  if (flags & kJetRelocatedRow) {
    place_.Damaged(Format("a relocated row points to row %u of page %u, which is itself a relocation pointer", r,
                          static_cast<unsigned>(pg)));
  }
  if (!pointed_.Use(pg, r)) {
    place_.Damaged(Format("a relocated row points to row %u of page %u, which another relocated row points to as well",
                          r, static_cast<unsigned>(pg)));
  }
  place_.AtRelocatedBytes(pg, r);
  row = page + b;
  len = e - b;
}
