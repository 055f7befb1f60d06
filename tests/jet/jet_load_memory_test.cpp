// What a table load takes in memory is known before it is taken: a table that needs more than
// the process can have is refused in words before it is read, one that fits loads, and the
// figure named is what the load reaches; memory that runs out midway all the same ends in the
// table's own message, never a bare "Out of memory". Shown in children under a lowered
// address-space limit, or with allocations made to fail.

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_load_memory.h"
#include "tests/jet/jet_test_support.h"
#include "tests/support/allocation_failure.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_limit.h"
#include "tests/support/repeated_rows.h"

namespace {

constexpr std::size_t kPage = 4096;

// memo.mdb with `rows` more rows of kray (id 1000 + i, numer "i"), each with a note of its own:
// a MEMO of `chain` long-value rows of 4,072 bytes, one a page (the next row's pointer, then
// 4,068 bytes of UCS-2 text, "Ж" over and over), and the data pages that hold the rows, in
// kray's usage map (its bitmap page 30): a table whose load is mostly its long values.
std::string MemoChains(int rows, int chain) {
  std::string d = ReadFileBytes(JetFixture("memo.mdb"));
  const auto newPage = [&d] {
    d.append(kPage, '\0');
    return reinterpret_cast<std::uint8_t*>(&d[d.size() - kPage]);
  };
  // A data page of `owner` (its 4 bytes) holding the rows, laid out from the page's end down.
  const auto dataPage = [&](const std::uint8_t owner[4], const std::vector<std::string>& pageRows) {
    std::uint8_t* page = newPage();
    page[0] = page[1] = 0x01;
    std::copy(owner, owner + 4, page + 4);
    StoreU16LE(page + 12, static_cast<std::uint16_t>(pageRows.size()));
    std::size_t end = kPage;
    for (std::size_t r = 0; r < pageRows.size(); ++r) {
      end -= pageRows[r].size();
      std::copy(pageRows[r].begin(), pageRows[r].end(), page + end);
      StoreU16LE(page + 14 + 2 * r, static_cast<std::uint16_t>(end));
    }
    StoreU16LE(page + 2, static_cast<std::uint16_t>(end - (14 + 2 * pageRows.size())));  // free space
  };
  const std::uint8_t lval[4] = {'L', 'V', 'A', 'L'}, kray[4] = {24, 0, 0, 0};
  std::string text;
  for (int i = 0; i < 4068 / 2; ++i) text += "\x16\x04";  // Ж
  std::vector<std::string> values;
  for (int i = 0; i < rows; ++i) {
    const std::uint32_t first = static_cast<std::uint32_t>(d.size() / kPage);
    for (int j = 0; j < chain; ++j) {
      std::string lv(4, '\0');
      StoreU32LE(reinterpret_cast<std::uint8_t*>(lv.data()), j + 1 < chain ? (first + j + 1) << 8 : 0);
      dataPage(lval, {lv + text});
    }
    // id (fixed), then numer (variable slot 0) in the compressed form and note's header (slot
    // 5, kind 0: a chain), the offset table last to first, the slot count, the null mask.
    std::string row(6, '\0');
    StoreU16LE(reinterpret_cast<std::uint8_t*>(row.data()), 7);
    StoreU32LE(reinterpret_cast<std::uint8_t*>(row.data() + 2), static_cast<std::uint32_t>(1000 + i));
    std::vector<std::uint16_t> starts{static_cast<std::uint16_t>(row.size())};
    row += "\xFF\xFE" + std::to_string(i);
    for (int slot = 1; slot < 5; ++slot) starts.push_back(static_cast<std::uint16_t>(row.size()));
    starts.push_back(static_cast<std::uint16_t>(row.size()));
    std::string header(12, '\0');
    StoreU32LE(reinterpret_cast<std::uint8_t*>(header.data()), static_cast<std::uint32_t>(chain * text.size()));
    StoreU32LE(reinterpret_cast<std::uint8_t*>(header.data() + 4), first << 8);
    row += header;
    std::vector<std::uint16_t> table{static_cast<std::uint16_t>(row.size())};
    table.insert(table.end(), starts.rbegin(), starts.rend());
    table.push_back(6);
    for (std::uint16_t v : table) row += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    row += static_cast<char>(0x01 | 0x02 | 0x40);  // id, numer and note present
    values.push_back(row);
  }
  std::vector<std::string> pageRows;
  std::size_t used = 14;
  const auto flush = [&] {
    const std::uint32_t pg = static_cast<std::uint32_t>(d.size() / kPage);
    dataPage(kray, pageRows);
    d[30 * kPage + 4 + pg / 8] = static_cast<char>(d[30 * kPage + 4 + pg / 8] | (1 << (pg % 8)));
    pageRows.clear();
    used = 14;
  };
  for (const std::string& v : values) {
    if (used + 2 + v.size() > kPage) flush();
    pageRows.push_back(v);
    used += 2 + v.size();
  }
  if (!pageRows.empty()) flush();
  return d;
}

// A file to load a table of, and the table.
struct LoadCase {
  const char* what;
  std::string path;
  const char* table;
  int rows;
};

std::vector<LoadCase> LoadCases(const TempFolder& dir) {
  WriteFileBytes(dir.Path("chains.mdb"), MemoChains(40, 25));
  WriteFileBytes(dir.Path("repeated.mdb"), RepeatKrayRows(ReadFileBytes(JetFixture("demo.mdb")), 12));
  return {
      {"2,000 rows of text", JetFixture("demo.mdb"), "kray", 2000},
      {"24,000 rows on 588 pages, surveyed side by side", dir.Path("repeated.mdb"), "kray", 24000},
      {"a memo on 20 long-value pages", JetFixture("memo.mdb"), "kray", 22},
      {"40 memos on 1,000 long-value pages", dir.Path("chains.mdb"), "kray", 62},
      {"a column of every type", JetFixture("types.mdb"), "alltypes", 3},
      {"relocated rows, written by Access", AccessFixture("overflowTestV2000.mdb"), "Table1", 7},
  };
}

// The figures of a refusal, in bytes, each as the message rounds it, and the most it can
// stand for.
struct Refusal {
  double need = 0, available = 0, mostNeed = 0;
};

double Unit(const std::string& unit) { return unit == "GB" ? 1e9 : unit == "MB" ? 1e6 : 1e3; }

// The figures of the load's refusal, or a failure naming what came instead.
Refusal RefusalOf(const std::string& message, const std::string& table) {
  const std::regex refusal(
      "The table '" + table +
      R"(' needs about ([0-9.]+) (KB|MB|GB) of memory to load; ([0-9.]+) (KB|MB|GB) is available\.)");
  std::smatch m;
  Require(std::regex_match(message, m, refusal), "the table's refusal, not: \"" + message + "\"");
  const double needUnit = Unit(m[2]) * (m[2] == "GB" ? 0.1 : 1);  // "4.2 GB", "310 MB", "12 KB"
  return {std::stod(m[1]) * Unit(m[2]), std::stod(m[3]) * Unit(m[4]), std::stod(m[1]) * Unit(m[2]) + needUnit / 2};
}

// The message of the error that loading the table ends in ("" when it loads).
std::string LoadError(JetDatabase& db, const std::string& table) {
  try {
    db.Table(table);
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return "";
}

// The largest address space the process has held (VmPeak), in bytes.
double PeakAddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    double kb = 0;
    if (key == "VmPeak:" && status >> kb) return kb * 1024;
  }
  throw std::runtime_error("no VmPeak in /proc/self/status");
}

TEST(JetLoadMemory, FiguresReadAsAMessageGivesThem) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{4'230'000'000, "4.2 GB"}, {1'949'999'999, "1.9 GB"}, {310'400'000, "310 MB"}, {12'345, "12 KB"}};
  for (const auto& c : cases) EXPECT_EQ(JetMemoryText(c.bytes), c.text) << c.bytes;
}

// Under a limit that leaves too little room a table is refused, naming both figures, and the
// database goes on. The need it names is what the load reaches: under half of it the table is
// refused before its rows are read (the survey takes its buffers and little more); with that
// room (and the figure's rounding) it loads whole, and the most address space the load holds
// is at least four fifths of the figure (its fixed part aside).
TEST(JetLoadMemory, TheNeedNamedIsWhatTheLoadReaches) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  TempFolder dir;
  for (const LoadCase& c : LoadCases(dir)) {
    const TChildOutcome outcome = RunInChild([&c] {
      MapBigAllocationsApart();
      JetDatabase db(c.path);
      Refusal refused;
      {
        const TAddressSpaceLimit limit(200'000);
        refused = RefusalOf(LoadError(db, c.table), c.table);
        Require(refused.available < 300'000, "the room under the limit is what is available");
      }
      ::malloc_trim(0);
      const TChildOutcome half = RunInChild([&] {
        const double before = static_cast<double>(AddressSpaceInUse());
        {
          const TAddressSpaceLimit limit(static_cast<std::size_t>(refused.need / 2));
          Require(RefusalOf(LoadError(db, c.table), c.table).need == refused.need, "the same need");
        }
        // The survey's buffers and threads' stacks (up to four of 256 KB each) and little more.
        Require(PeakAddressSpace() - before < 2'200'000, "refused before its rows are read");
      });
      Require(half.kind == TChildOutcome::kRanThrough, half.message);
      const TChildOutcome load = RunInChild([&] {
        const double before = static_cast<double>(AddressSpaceInUse());
        const TAddressSpaceLimit limit(static_cast<std::size_t>(refused.mostNeed + 64'000));
        const std::string error = LoadError(db, c.table);
        Require(error.empty(), "loads in the room it needs, not: " + error);
        Require(db.Table(c.table)->RowCount() == c.rows, "loads whole");
        // Within 1.25 times, but for the room that the heap may take beyond what is asked when
        // it grows (128 KB) and the table object: a small table's load often finds them there.
        const double peak = PeakAddressSpace() - before;
        Require(refused.need <= 1.25 * peak + 160'000, "the need (" + std::to_string(refused.need) +
                                                           ") is within 1.25 times the peak (" + std::to_string(peak) +
                                                           ")");
      });
      Require(load.kind == TChildOutcome::kRanThrough, load.message);
      Require(db.Table(c.table)->RowCount() == c.rows, "the table loads once the memory is there");
    });
    EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << c.what << ": " << outcome.message;
  }
}

// Memory that runs out at any of a load's allocations of 8 KB or more (every allocation after
// it failing too, so that nothing can be built then) ends in the table's own message with the
// figures of the load's start; the database goes on and loads the table once memory is there.
// With room to spare the load starts at once; under a limit, after its survey.
TEST(JetLoadMemory, MemoryThatRunsOutMidwayEndsInTheTablesMessage) {
  TempFolder dir;
  for (const LoadCase& c : LoadCases(dir)) {
    for (const bool limited : {false, true}) {
      if (limited && kUnderAddressSanitizer) continue;
      const TChildOutcome outcome = RunInChild([&c, limited] {
        if (limited) MapBigAllocationsApart();
        JetDatabase db(c.path);
        // Under a limit: room for the need, less than the bound of a load that starts at once,
        // so that each load is surveyed first. The limit holds while the table loads.
        Refusal refused;
        if (limited) {
          const TAddressSpaceLimit tight(200'000);
          refused = RefusalOf(LoadError(db, c.table), c.table);
        }
        for (std::size_t first = 1;; ++first) {
          std::exception_ptr thrown;  // kept as it is: a copy of its message would take memory
          bool failed;
          {
            std::unique_ptr<TAddressSpaceLimit> limit;
            if (limited)
              limit = std::make_unique<TAddressSpaceLimit>(static_cast<std::size_t>(refused.mostNeed + 64'000));
            const TAllocationFailure failure(first, 8192);
            try {
              db.Table(c.table);
            } catch (...) {
              thrown = std::current_exception();
            }
            failed = failure.Failed();
          }
          std::string error;
          try {
            if (thrown) std::rethrow_exception(thrown);
          } catch (const EDatabaseError& e) {
            error = e.Message();
          }
          if (!failed) {
            Require(error.empty(), "loads when no allocation fails, not: " + error);
            break;
          }
          const Refusal r = RefusalOf(error, c.table);
          // Its figures are those of the load's start: the need its survey counted, or when
          // memory ran out in the survey itself, the bound the survey was to refine.
          if (limited) Require(r.need >= refused.need, "the need as the load's start counted it: " + error);
        }
        Require(db.Table(c.table)->RowCount() == c.rows, "the table loads once the memory is there");
      });
      EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough)
          << c.what << (limited ? ", limited: " : ": ") << outcome.message;
    }
  }
}

}  // namespace
