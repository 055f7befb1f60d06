// A table that needs more memory than the process can have is refused in words before it is
// loaded, and the process goes on: shown under a lowered address-space limit in a child.

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_load_memory.h"
#include "tests/jet/jet_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_limit.h"

namespace {

TEST(JetLoadMemory, FiguresReadAsAMessageGivesThem) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{4'230'000'000, "4.2 GB"}, {1'949'999'999, "1.9 GB"}, {310'400'000, "310 MB"}, {12'345, "12 KB"}};
  for (const auto& c : cases) EXPECT_EQ(JetMemoryText(c.bytes), c.text) << c.bytes;
}

// demo.mdb's kray (2,000 rows on 49 pages) needs about 900 KB: its rows' bytes, their cells, the
// first buffers of its six text columns and the pages read at once. With 100 KB of room under the limit it is refused,
// naming both figures, and nothing else breaks: with the limit raised again the same database loads it.
TEST(JetLoadMemory, ATableThatNeedsMoreThanTheProcessCanHaveIsRefusedInWords) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  const TChildOutcome outcome = RunInChild([] {
    MapBigAllocationsApart();
    JetDatabase db(JetFixture("demo.mdb"));
    std::string message;
    try {
      const TAddressSpaceLimit limit(100'000);
      db.Table("kray");
    } catch (const EDatabaseError& e) {
      message = e.Message();
    }
    const std::regex refusal(R"(The table 'kray' needs about (\d+) KB of memory to load; (\d+) KB is available\.)");
    std::smatch m;
    Require(std::regex_match(message, m, refusal), "the refusal, not: \"" + message + "\"");
    Require(std::stoi(m[1]) > 700 && std::stoi(m[1]) < 1100, "the need is what the rows take: " + message);
    Require(std::stoi(m[2]) < 200, "the room under the limit is what is available: " + message);
    Require(db.Table("kray")->RowCount() == 2000, "the table loads once the memory is there");
  });
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

// Room enough for the table's rows (about 900 KB), though not for the bound of its 49 pages
// full of the smallest rows (about 1.07 MB): the rows the pages hold decide, and the table
// loads whole.
TEST(JetLoadMemory, ATableThatFitsLoadsWholeUnderALimit) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  const TChildOutcome outcome = RunInChild([] {
    JetDatabase db(JetFixture("demo.mdb"));
    MapBigAllocationsApart();
    const TAddressSpaceLimit limit(1'000'000);
    Require(db.Table("kray")->RowCount() == 2000, "the table loads whole");
  });
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

}  // namespace
