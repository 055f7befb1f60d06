// A table that needs more memory than the process can have is refused in words before it is
// loaded, and the process goes on: shown under a lowered address-space limit in a child.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_load_memory.h"
#include "tests/jet/jet_test_support.h"
#include "tests/support/child_process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // it reserves terabytes of address space for itself
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(JetLoadMemory, FiguresReadAsAMessageGivesThem) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{4'230'000'000, "4.2 GB"}, {1'949'999'999, "1.9 GB"}, {310'400'000, "310 MB"}, {12'345, "12 KB"}};
  for (const auto& c : cases) EXPECT_EQ(JetMemoryText(c.bytes), c.text) << c.bytes;
}

// The bytes this process's address space takes now.
std::uint64_t AddressSpace() {
  std::ifstream in("/proc/self/statm");
  std::uint64_t pages = 0;
  in >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void LimitAddressSpace(std::uint64_t bytes) {
  const struct rlimit lim{bytes, RLIM_INFINITY};
  Require(setrlimit(RLIMIT_AS, &lim) == 0, "setrlimit");
}

// demo.mdb's kray (2,000 rows on 49 pages) needs about 500 KB: its rows' bytes, their cells and
// the pages read at once. With 100 KB of room under the limit it is refused, naming both
// figures, and nothing else breaks: with the limit raised again the same database loads it.
TEST(JetLoadMemory, ATableThatNeedsMoreThanTheProcessCanHaveIsRefusedInWords) {
  if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  const TChildOutcome outcome = RunInChild([] {
    JetDatabase db(JetFixture("demo.mdb"));
    LimitAddressSpace(AddressSpace() + 100'000);
    std::string message;
    try {
      db.Table("kray");
    } catch (const EDatabaseError& e) {
      message = e.Message();
    }
    LimitAddressSpace(RLIM_INFINITY);
    const std::regex refusal(R"(The table 'kray' needs about (\d+) KB of memory to load; (\d+) KB is available\.)");
    std::smatch m;
    Require(std::regex_match(message, m, refusal), "the refusal, not: \"" + message + "\"");
    Require(std::stoi(m[1]) > 300 && std::stoi(m[1]) < 800, "the need is what the rows take: " + message);
    Require(std::stoi(m[2]) <= 100, "the room under the limit is what is available: " + message);
    Require(db.Table("kray")->RowCount() == 2000, "the table loads once the memory is there");
  });
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

// Room enough for the table's rows, though not for a bound of every page full of the
// smallest rows: the rows the pages hold decide, and the table loads whole.
TEST(JetLoadMemory, ATableThatFitsLoadsWholeUnderALimit) {
  if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
  const TChildOutcome outcome = RunInChild([] {
    JetDatabase db(JetFixture("demo.mdb"));
    LimitAddressSpace(AddressSpace() + 8'000'000);
    Require(db.Table("kray")->RowCount() == 2000, "the table loads whole");
  });
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}

}  // namespace
