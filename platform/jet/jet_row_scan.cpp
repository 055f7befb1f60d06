#include "platform/jet/jet_row_scan.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <exception>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_page.h"

namespace {

constexpr std::uint32_t kRunPages = 64;  // pages read with one call
constexpr std::size_t kSurveyStack = 256 * 1024;  // the stack of a survey's thread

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

// One part of a survey: a run of the usage map's pages, read into a buffer of its own.
struct JetRowScan::SurveyPart {
  std::size_t from = 0, to = 0;   // indexes into the map's pages
  std::vector<std::uint8_t> own;  // the buffer (part 0 uses the scan's)
  std::uint8_t* buffer = nullptr;
  std::uint32_t most = kRunPages;           // pages read at once
  std::vector<std::uint32_t> pointerPages;  // pages holding relocated rows, room made beforehand
  std::uint64_t rows = 0;
  std::exception_ptr error;
};

// Reads the part's pages, counts their rows, gives `row` each row that is no pointer and
// notes the pages that hold pointers. Takes no memory (on a thread of its own, a first
// allocation would set up a malloc arena, which reserves tens of MB of address space).
void JetRowScan::SurveyPages(unsigned index, SurveyPart& part, std::vector<std::uint64_t>& kept,
                             const SurveyRow& row) const {
  const std::vector<std::uint32_t>& pages = def_.dataPages;
  for (std::size_t at = part.from; at < part.to;) {
    std::uint32_t run = 1;
    while (at + run < part.to && run < part.most && pages[at + run] == pages[at] + run) ++run;
    file_.ReadPages(pages[at], run, part.buffer);
    for (std::uint32_t k = 0; k < run; ++k) {
      const std::uint8_t* page = part.buffer + static_cast<std::size_t>(k) * pageSize_;
      const std::uint32_t pg = pages[at] + k;
      const unsigned count = RowsOfPage(page, pg);
      for (unsigned r = 0; r < count; ++r) {
        const std::uint16_t raw = LoadU16LE(page + kJetRowTableOffset + 2 * r);
        if (raw & kJetDeletedRow) {
          // An encoded file's page that may hold a relocated row is kept (KeepPossibleTargets).
          if ((raw & ~kJetRowOffsetMask) == kJetDeletedRow && file_.Encoded())
            kept[pg >> 6] |= std::uint64_t{1} << (pg & 63);
          continue;
        }
        ++part.rows;
        std::size_t begin, end;
        if (!JetRowBounds(page, pageSize_, r, begin, end)) continue;
        if (!(raw & kJetRelocatedRow)) {
          row(index, page + begin, end - begin);
        } else if (part.pointerPages.empty() || part.pointerPages.back() != pg) {
          part.pointerPages.push_back(pg);  // within the room made for it
        }
      }
    }
    at += run;
  }
}

JetPagesSurvey JetRowScan::Survey(unsigned parts, const SurveyRow& row) {
  const std::vector<std::uint32_t>& pages = def_.dataPages;
  std::vector<std::uint64_t> kept((file_.PageCount() + 63) / 64);  // a bit a page of the file
  // The decoder takes one reader at a time; a part reads at least a few runs.
  if (file_.Encoded()) parts = 1;
  parts = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(parts, pages.size() / (4 * kRunPages))));
  std::vector<SurveyPart> part(parts);
  // The scan's buffer for the first part; where even that cannot be had, a page at a time
  // (the load that follows cannot be had either, and so ends in its refusal, with the figures
  // the survey gives).
  std::uint8_t one[4096];
  try {
    run_.resize(static_cast<std::size_t>(kRunPages) * pageSize_);
    part[0].buffer = run_.data();
  } catch (const std::bad_alloc&) {
    if (pageSize_ > sizeof one) throw;
    part[0].buffer = one;
    part[0].most = 1;
    parts = 1;
  }
  for (unsigned i = 0; i < parts; ++i) {
    part[i].from = pages.size() * i / parts;
    part[i].to = pages.size() * (i + 1) / parts;
    part[i].pointerPages.reserve(part[i].to - part[i].from);
    if (i > 0) {
      part[i].own.resize(static_cast<std::size_t>(kRunPages) * pageSize_);
      part[i].buffer = part[i].own.data();
    }
  }
  // Parts 1 and on each on a thread of its own (or, when a thread cannot be had, here after
  // part 0); part 0 here.
  auto survey = [&](unsigned i) {
    try {
      SurveyPages(i, part[i], kept, row);
    } catch (...) {
      part[i].error = std::current_exception();
    }
  };
  // Each thread on a small stack of its own, given back when it ends (the C library would keep
  // a stack it made for the next thread: address space the load counted as available).
  struct Thread {
    pthread_t id{};
    unsigned index = 0;
    decltype(survey)* run = nullptr;
    void* stack = MAP_FAILED;
  };
  std::vector<Thread> threads(parts);
  auto start = [](void* arg) -> void* {
    const Thread* t = static_cast<const Thread*>(arg);
    (*t->run)(t->index);
    return nullptr;
  };
  for (unsigned i = 1; i < parts; ++i) {
    Thread& t = threads[i];
    t.index = i;
    t.run = &survey;
    t.stack = mmap(nullptr, kSurveyStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    pthread_attr_t attr;
    bool started = false;
    if (t.stack != MAP_FAILED && pthread_attr_init(&attr) == 0) {
      started =
          pthread_attr_setstack(&attr, t.stack, kSurveyStack) == 0 && pthread_create(&t.id, &attr, start, &t) == 0;
      pthread_attr_destroy(&attr);
    }
    if (!started && t.stack != MAP_FAILED) {
      munmap(t.stack, kSurveyStack);
      t.stack = MAP_FAILED;
    }
  }
  survey(0);
  for (unsigned i = 1; i < parts; ++i) {
    if (threads[i].stack == MAP_FAILED) {
      survey(i);  // no thread could be had for it
      continue;
    }
    pthread_join(threads[i].id, nullptr);
    munmap(threads[i].stack, kSurveyStack);
  }
  JetPagesSurvey result;
  for (const SurveyPart& p : part) {
    if (p.error) std::rethrow_exception(p.error);
    result.rows += p.rows;
  }
  // The relocated rows' pointers, from the pages that hold them, in order.
  std::vector<std::uint32_t> pointers;
  for (const SurveyPart& p : part) {
    for (const std::uint32_t pg : p.pointerPages) {
      file_.ReadPages(pg, 1, part[0].buffer);
      const std::uint8_t* page = part[0].buffer;
      const unsigned count = RowsOfPage(page, pg);
      for (unsigned r = 0; r < count; ++r) {
        const std::uint16_t raw = LoadU16LE(page + kJetRowTableOffset + 2 * r);
        std::size_t begin, end;
        if ((raw & (kJetDeletedRow | kJetRelocatedRow)) == kJetRelocatedRow &&
            JetRowBounds(page, pageSize_, r, begin, end) && end - begin >= 4) {
          pointers.push_back(LoadU32LE(page + begin));
        }
      }
    }
  }
  // The rows the pointers lead to, page by page, each page read once (and kept by the load).
  std::sort(pointers.begin(), pointers.end());
  for (std::size_t i = 0; i < pointers.size();) {
    const std::uint32_t pg = pointers[i] >> 8;
    std::size_t j = i;
    while (j < pointers.size() && pointers[j] >> 8 == pg) ++j;
    if (pg != 0 && pg < file_.PageCount()) {
      kept[pg >> 6] |= std::uint64_t{1} << (pg & 63);
      file_.ReadPages(pg, 1, part[0].buffer);
      const std::uint8_t* page = part[0].buffer;
      if (page[0] == kJetDataPage && LoadU32LE(page + kJetPageOwnerOffset) == owner_) {
        for (std::size_t p = i; p < j; ++p) {
          const unsigned r = pointers[p] & 0xFF;
          std::size_t begin, end;
          if (!JetRowBounds(page, pageSize_, r, begin, end)) continue;
          const std::uint16_t flags = LoadU16LE(page + kJetRowTableOffset + 2 * r) & ~kJetRowOffsetMask;
          if ((flags & kJetDeletedRow) && !(flags & kJetRelocatedRow)) row(0, page + begin, end - begin);
        }
      }
    }
    i = j;
  }
  for (const std::uint64_t word : kept) result.keptPages += static_cast<std::uint64_t>(__builtin_popcountll(word));
  return result;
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
  place_.AtRelocatedBytes(pg, r);
  row = page + b;
  len = e - b;
}
