#pragma once
// The rows of one table in the table's order: page by page as its usage map lists them, row
// by row on each page; a deleted row (flagged 0x8000) is skipped, a relocated row (0x4000) is
// read where its pointer leads, in the pointer's place.
//
// The rules of pages and pointers, each a damage error naming the table (and the row):
//   - every page the usage map lists is a data page of the table (kind 1, owned by the
//     table's definition page); where the map is of a kind this reader does not know, every
//     page of the file is looked at and the table's own are read;
//   - a data page's row table fits in it and names at most 256 rows, as many as a pointer's
//     one-byte row number can name, and its free space is the room its rows leave (jet_page.h;
//     also on the pages pointers lead to, jet_pointed_pages.h);
//   - a row lies on its page after the row table, below the row before it;
//   - a relocation pointer leads inside the file to a row of a data page of the same table,
//     flagged deleted (so that the scan skips it) and not itself a pointer;
//   - each physical row is read once: by the scan, or through one pointer.
// The rules of a row's own bytes are held by jet_row_layout.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/jet/jet_load_place.h"
#include "platform/jet/jet_pointed_pages.h"
#include "platform/jet/jet_table_def.h"

// What a table's pages hold, read before its load.
struct JetPagesSurvey {
  std::uint64_t rows = 0;       // the table's rows (a relocated row once, in its pointer's place)
  std::uint64_t keptPages = 0;  // the pages the load keeps while it reads: those relocated rows
                                // lie on, and of an encoded file those that may hold one
};

class JetRowScan {
 public:
  // `owner`: the table's definition page, which its data pages name. The objects given must
  // outlive the scan.
  JetRowScan(const JetTableDef& def, std::uint32_t owner, JetPointedPages& pointed, JetLoadPlace& place);

  // What the survey gives each row: the part that read it, and its bytes. Called for the
  // rows of part 0, and for those that pointers lead to, on the caller's thread; for the rows
  // of another part, on that part's thread, and then it must take no memory.
  using SurveyRow = std::function<void(unsigned part, const std::uint8_t* row, std::size_t len)>;
  // Reads every page the usage map lists, as the scan reads them, holds each to the page
  // rules, and calls `row` with the bytes of each row the scan would give: a row of its own
  // page, or the row a relocated row's pointer leads to (those last, each page read once). A
  // row that the scan would find damaged is left out: the load ends in its damage error.
  // The pages are read in up to `parts` runs of the map side by side, on threads of their
  // own (one run of an encoded file, whose decoder takes one reader at a time). Call it
  // before the first Next; it takes the scan's buffer, one as large for each further part,
  // and little more.
  JetPagesSurvey Survey(unsigned parts, const SurveyRow& row);
  // The memory the scan takes for the pages it reads at once, and the most it reads at once.
  std::size_t BufferBytes() const;
  std::uint32_t LongestRun() const;

  // The next row of the table: its bytes, valid until the next call, and the place set to it.
  // False after the last row.
  bool Next(const std::uint8_t*& row, std::size_t& len);

 private:
  struct SurveyPart;
  void SurveyPages(unsigned index, SurveyPart& part, std::vector<std::uint64_t>& kept, const SurveyRow& row) const;
  // Reads the next run of consecutive pages into run_ (or finds them among the pointed pages).
  bool ReadRun();
  void KeepPossibleTargets(std::uint64_t known);
  // The page's row count, once the page is held to the page rules; 0 for a page of another
  // table or kind where the map lists every page of the file.
  unsigned RowsOfPage(const std::uint8_t* page, std::uint32_t pg) const;
  void PrefetchRelocatedRows(const std::uint8_t* page, unsigned count);
  // The bytes of the row a relocated row's pointer `ptr` leads to, held to the rules.
  void RelocatedRow(std::uint32_t ptr, const std::uint8_t*& row, std::size_t& len);

  const JetFile& file_;
  const JetTableDef& def_;
  const std::uint32_t owner_;
  JetPointedPages& pointed_;
  JetLoadPlace& place_;
  const std::size_t pageSize_;

  std::vector<std::uint8_t> run_;          // the pages of the run that were read
  const std::uint8_t* runPages_[64] = {};  // each page of the run [runFirst_, runFirst_ + runCount_)
  std::size_t nextPage_ = 0;               // index into def_.dataPages of the page after the run
  std::uint32_t runFirst_ = 0, runCount_ = 0, runAt_ = 0;
  const std::uint8_t* page_ = nullptr;  // the page being read, or null
  std::uint32_t pageNo_ = 0;
  unsigned rowCount_ = 0, nextRow_ = 0;
};
