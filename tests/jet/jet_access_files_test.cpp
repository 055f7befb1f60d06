// Files written by Microsoft Access itself, and healthy shapes that hand-made fixtures lack:
// relocated rows, deleted columns that Access still counts, fixed-length text, row counts
// that Access left behind the rows. Every table of them reads, system tables included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_catalog.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_table_loader.h"
#include "tests/jet/jet_test_support.h"

namespace {

std::shared_ptr<const JetTable> UserTable(const std::string& path, const char* name) {
  JetDatabase db(path);
  return db.Table(name);
}

TEST(JetAccessFiles, EveryTableOfEveryFileReads) {
  struct File {
    const char* name;
    std::vector<std::pair<std::string, int>> rows;  // tables whose row count is checked
  } files[] = {
      {"overflowTestV2000.mdb", {{"Table1", 7}}},
      {"bigIndexTestV2000.mdb", {{"Table1", 0}}},
      {"delColTestV2000.mdb", {{"Table1", 2}}},
      {"fixedTextTestV2000.mdb", {{"users", 2}}},
      {"fixedNumericTestV2000.mdb", {{"test", 1}}},
      // MSysQueries' definition says 82 rows; it holds 90 (mdb-export reads 90 too).
      {"queryTestV2000.mdb", {{"Table1", 0}, {"MSysQueries", 90}}},
  };
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    JetFile file(AccessFixture(f.name));
    std::vector<JetTableEntry> tables = ReadJetCatalog(file);
    EXPECT_GE(tables.size(), 6u);  // the system tables and the user tables
    std::size_t checked = 0;
    for (const JetTableEntry& e : tables) {
      SCOPED_TRACE(AnsiToUtf8(e.name));
      std::shared_ptr<JetTable> t;
      ASSERT_NO_THROW(t = LoadJetTable(file, e));
      for (const auto& [name, rows] : f.rows) {
        if (AnsiToUtf8(e.name) != name) continue;
        EXPECT_EQ(t->RowCount(), rows);
        ++checked;
      }
    }
    EXPECT_EQ(checked, f.rows.size());
  }
}

// Access relocated rows 3 and 5 when they grew: their places hold pointers to rows flagged
// deleted on pages of their own. They read in their pointers' places. Column data2 was
// deleted: the definition still counts it (10 variable-size columns and column numbers below
// 10 for 9 columns).
TEST(JetAccessFiles, RelocatedRowsReadInTheirPointersPlaces) {
  auto t = UserTable(AccessFixture("overflowTestV2000.mdb"), "Table1");
  ASSERT_EQ(t->ColumnCount(), 9);
  EXPECT_EQ(AnsiToUtf8(t->Column(1).Name), "data3");
  const std::vector<std::string> want = {
      "row1col1|@|@|@|@|@|@|@|@",       "row2col1|row2col3|@|@|@|@|@|@|@",
      "@|row3col3|@|@|@|@|@|row3col9|@", "row4col1|row4col2|@|@|@|@|@|@|@",
      "@|row5col2|@|@|@|@|@|@|@",        "@|row6col2|row6col3|@|@|@|@|@|@",
      "row7col1|@|@|@|@|row7col7|@|@|@",
  };
  EXPECT_EQ(TableRows(*t), want);
}

TEST(JetAccessFiles, DeletedColumnsAndFixedLengthText) {
  EXPECT_EQ(TableRows(*UserTable(AccessFixture("delColTestV2000.mdb"), "Table1")),
            (std::vector<std::string>{"0|2|foo|foo2", "3|5|bar|bar2"}));
  auto users = UserTable(AccessFixture("fixedTextTestV2000.mdb"), "users");
  ASSERT_EQ(users->RowCount(), 2);
  EXPECT_EQ(AnsiToUtf8(users->Column(8).Name), "c_flag_");
  EXPECT_EQ(TableRows(*users)[1].substr(0, 43), "2|admin|X03MO1qnZdYdgyfeuILPmQ==|-1|Admin U");
  EXPECT_EQ(AnsiToUtf8(users->Value(1, 8).AsString()), "N");
}

// A definition's row count is only a hint: one that says fewer rows than the pages hold, or
// far more, still gives every row there is.
TEST(JetAccessFiles, RowCountOfTheDefinitionIsOnlyAHint) {
  TempFolder dir("spr-jet");
  const std::string small = ReadFileBytes(JetFixture("small.mdb"));
  for (std::uint32_t declared : {5u, 1000000000u}) {
    SCOPED_TRACE(declared);
    std::string d = small;
    StoreU32LE(reinterpret_cast<std::uint8_t*>(d.data()) + 24 * 4096 + 16, declared);
    const std::string path = dir.Path("count.mdb");
    WriteFileBytes(path, d);
    EXPECT_EQ(UserTable(path, "kray")->RowCount(), 21);
  }
}

// Access writes a row's variable-size column count and offset table only when the table has a
// variable-size column numbered below the row's column count: a row written before the first
// one was added holds its column count, its fixed part and its null mask. small.mdb's last
// row of kray (id 21) rewritten so, as one column (id) and its mask, reads as id 21 with every
// text column NULL, on its own page and where a relocated row's pointer leads.
TEST(JetAccessFiles, RowsOfAnEarlierShapeRead) {
  constexpr std::size_t kRows = 29 * 4096 + 14, kRow1 = 29 * 4096 + 3896, kRow20 = 29 * 4096 + 2178;
  const std::vector<std::uint8_t> earlyRow = {0x01, 0x00, 21, 0, 0, 0, 0x01};
  std::vector<std::string> original = TableRows(*UserTable(JetFixture("small.mdb"), "kray"));
  ASSERT_EQ(original.size(), 21u);
  const std::string early = "21|@|@|@|@|@|@";

  TempFolder dir("spr-jet");
  const std::string path = dir.Path("early.mdb");
  WriteFileBytes(path, FreeSpaceKept(Patched("small.mdb", {{kRows + 2 * 20, Le16(2178)}, {kRow20, earlyRow}}), 29));
  std::vector<std::string> want = original;
  want[20] = early;
  EXPECT_EQ(TableRows(*UserTable(path, "kray")), want);

  WriteFileBytes(path, FreeSpaceKept(Patched("small.mdb", {{kRows + 2 * 20, Le16(2178 | 0x8000)},
                                                           {kRow20, earlyRow},
                                                           {kRows + 2 * 1, Le16(3896 | 0x4000)},
                                                           {kRow1, Le32(29u << 8 | 20)}}),
                                     29));
  want = original;
  want[1] = early;
  want.pop_back();
  EXPECT_EQ(TableRows(*UserTable(path, "kray")), want);
}

// The null mask decides NULL: a NULL column's slot may hold bytes. When an update relocates a
// row, Access copies the padding of its earlier shape along, and that can end inside the last
// variable-size slot, whose column is NULL. demo.mdb's lowest row of page 29 (row 40, its note
// NULL) given 30 zero bytes in the note's slot (the last: the data's end moves by 30) reads as
// before, where it stands and where a relocated row's pointer leads.
TEST(JetAccessFiles, NullColumnsSlotMayHoldPadding) {
  constexpr std::size_t kPage = 29 * 4096, kRows = kPage + 14, kPad = 30;
  const std::string demo = ReadFileBytes(JetFixture("demo.mdb"));
  const std::vector<std::string> original = TableRows(*UserTable(JetFixture("demo.mdb"), "kray"));
  auto offset = [](const std::string& d, unsigned r) { return LoadU16LE(d.data() + kRows + 2 * r) & 0x1FFFu; };
  const unsigned begin = offset(demo, 40), end = offset(demo, 39);
  std::string row = demo.substr(kPage + begin, end - begin);
  const std::size_t maskBytes = 1;  // 7 columns
  const std::size_t varCount = LoadU16LE(row.data() + row.size() - maskBytes - 2);
  const std::size_t dataEndEntry = row.size() - maskBytes - 4 - 2 * varCount;
  const unsigned dataEnd = LoadU16LE(row.data() + dataEndEntry);
  ASSERT_EQ(LoadU16LE(row.data() + dataEndEntry + 2), dataEnd);  // the note's slot is empty
  row.insert(dataEnd, kPad, '\0');
  StoreU16LE(row.data() + dataEndEntry + kPad, static_cast<std::uint16_t>(dataEnd + kPad));

  std::string padded = demo;
  padded.replace(kPage + begin - kPad, row.size(), row);
  StoreU16LE(padded.data() + kRows + 2 * 40, static_cast<std::uint16_t>(begin - kPad));
  padded = FreeSpaceKept(padded, 29);
  TempFolder dir("spr-jet");
  const std::string path = dir.Path("padded.mdb");
  WriteFileBytes(path, padded);
  EXPECT_EQ(TableRows(*UserTable(path, "kray")), original);

  // Row 0's place a pointer to the padded row, flagged deleted where it lies.
  std::string relocated = padded;
  StoreU16LE(relocated.data() + kRows + 2 * 40, static_cast<std::uint16_t>((begin - kPad) | 0x8000));
  StoreU16LE(relocated.data() + kRows, static_cast<std::uint16_t>(offset(padded, 0) | 0x4000));
  StoreU32LE(relocated.data() + kPage + offset(padded, 0), 29u << 8 | 40);
  WriteFileBytes(path, relocated);
  std::vector<std::string> want = original;
  want[0] = original[40];
  want.erase(want.begin() + 40);
  EXPECT_EQ(TableRows(*UserTable(path, "kray")), want);
}

}  // namespace
