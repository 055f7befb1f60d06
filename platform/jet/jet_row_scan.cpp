#include "platform/jet/jet_row_scan.h"

#include <algorithm>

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
  if (kJetRowTableOffset + 2 * static_cast<std::size_t>(count) > pageSize_) {
    place_.Damaged(
        Format("its data page %u says it has %u rows, more than fit in it", static_cast<unsigned>(pg), count));
  }
  return count;
}

JetPagesSurvey JetRowScan::Survey(const std::function<void(const std::uint8_t*, std::size_t)>& row) {
  JetPagesSurvey survey;
  std::vector<std::uint64_t> kept((file_.PageCount() + 63) / 64);  // a bit a page of the file
  auto keep = [&kept](std::uint32_t pg) { kept[pg >> 6] |= std::uint64_t{1} << (pg & 63); };
  std::vector<std::uint32_t> pointers;  // the relocated rows' pointers
  // The scan's buffer; where even that cannot be had, a page at a time (the load that follows
  // cannot be had either, and so ends in its refusal, with the figures the survey gives).
  std::uint8_t one[4096];
  std::uint8_t* buffer = one;
  std::uint32_t most = 1;
  try {
    run_.resize(static_cast<std::size_t>(kRunPages) * pageSize_);
    buffer = run_.data();
    most = kRunPages;
  } catch (const std::bad_alloc&) {
    if (pageSize_ > sizeof one) throw;
  }
  const std::vector<std::uint32_t>& pages = def_.dataPages;
  for (std::size_t at = 0; at < pages.size();) {
    std::uint32_t run = 1;
    while (at + run < pages.size() && run < most && pages[at + run] == pages[at] + run) ++run;
    file_.ReadPages(pages[at], run, buffer);
    for (std::uint32_t k = 0; k < run; ++k) {
      const std::uint8_t* page = buffer + static_cast<std::size_t>(k) * pageSize_;
      const std::uint32_t pg = pages[at] + k;
      const unsigned count = RowsOfPage(page, pg);
      for (unsigned r = 0; r < count; ++r) {
        const std::uint16_t raw = LoadU16LE(page + kJetRowTableOffset + 2 * r);
        if (raw & kJetDeletedRow) {
          if ((raw & ~kJetRowOffsetMask) == kJetDeletedRow && file_.Encoded()) keep(pg);  // KeepPossibleTargets
          continue;
        }
        ++survey.rows;
        std::size_t begin, end;
        if (!JetRowBounds(page, pageSize_, r, begin, end)) continue;
        if (!(raw & kJetRelocatedRow)) {
          row(page + begin, end - begin);
        } else if (end - begin >= 4) {
          pointers.push_back(LoadU32LE(page + begin));
        }
      }
    }
    at += run;
  }
  // The rows the pointers lead to, page by page, each page read once (and kept by the load).
  std::sort(pointers.begin(), pointers.end());
  for (std::size_t i = 0; i < pointers.size();) {
    const std::uint32_t pg = pointers[i] >> 8;
    std::size_t j = i;
    while (j < pointers.size() && pointers[j] >> 8 == pg) ++j;
    if (pg != 0 && pg < file_.PageCount()) {
      keep(pg);
      file_.ReadPages(pg, 1, buffer);
      const std::uint8_t* page = buffer;
      if (page[0] == kJetDataPage && LoadU32LE(page + kJetPageOwnerOffset) == owner_) {
        for (std::size_t p = i; p < j; ++p) {
          const unsigned r = pointers[p] & 0xFF;
          std::size_t begin, end;
          if (!JetRowBounds(page, pageSize_, r, begin, end)) continue;
          const std::uint16_t flags = LoadU16LE(page + kJetRowTableOffset + 2 * r) & ~kJetRowOffsetMask;
          if ((flags & kJetDeletedRow) && !(flags & kJetRelocatedRow)) row(page + begin, end - begin);
        }
      }
    }
    i = j;
  }
  for (const std::uint64_t word : kept) survey.keptPages += static_cast<std::uint64_t>(__builtin_popcountll(word));
  return survey;
}

std::size_t JetRowScan::BufferBytes() const { return static_cast<std::size_t>(kRunPages) * pageSize_; }

std::uint32_t JetRowScan::LongestRun() const {
  const std::vector<std::uint32_t>& pages = def_.dataPages;
  std::uint32_t longest = pages.empty() ? 0 : 1, run = 1;
  for (std::size_t i = 1; i < pages.size() && longest < kRunPages; ++i) {
    run = pages[i] == pages[i - 1] + 1 ? run + 1 : 1;
    longest = std::max(longest, std::min(run, kRunPages));
  }
  return longest;
}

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
  row = page + b;
  len = e - b;
}
