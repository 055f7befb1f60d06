// Damaged and hostile files: copies of the fixtures with a few bytes changed, each of which once
// crashed, hung, ran away with memory or gave wrong text. Every one must end in the damage
// error that names the table and says what is wrong.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_file.h"
#include "platform/jet/jet_catalog.h"
#include "platform/jet/jet_table_loader.h"
#include "tests/jet/jet_test_support.h"

namespace {

constexpr std::size_t kPage = 4096;

// Opens the file and reads every user table: the error message, or "" when all was read.
std::string OpenAndReadAll(const std::string& path) {
  try {
    JetDatabase db(path);
    for (const AnsiString& name : db.TableNames()) db.Table(name);
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return "";
}

struct DamageCase {
  const char* name;
  const char* fixture;
  std::vector<Patch> patches;
  std::string message;  // after "The database '<path>' is damaged: "
};

// small.mdb: the catalog's definition is page 2 (its usage map row 0 of page 6), kray's is
// page 24 (usage map row 0 of page 25 at 4027, pointing to the bitmap page 30; data on page 29). memo.mdb: kray's row id 22 has its
// note's long-value header at page 29 + 1877 (80,016 bytes in a chain of one row on each of
// pages 31 to 50); the catalog row at page 14 + 2905 has its LvProp in row 0 of page 22.
const std::size_t kSmallCatalogDef = 2 * kPage, kSmallKrayDef = 24 * kPage;
// small.mdb: column entries of the catalog (Id, Name, Type; the name "Flags") and of kray
// (vlad, note); kray's usage map row; kray's row table and its rows 0 to 2, which start at
// 3998, 3896 and 3769; row 0's variable-size offset table (entry i at 2 * i before it).
const std::size_t kSmallCatalogId = 8429, kSmallCatalogName = 8554, kSmallCatalogType = 8679,
                  kSmallCatalogFlagsName = 8784;
const std::size_t kSmallKrayVlad = 98453, kSmallKrayStreet = 98478, kSmallKrayNote = 98553,
                  kSmallKrayMap = 25 * kPage + 4027;
const std::size_t kSmallKrayPage = 29 * kPage, kSmallKrayRows = 29 * kPage + 14, kSmallKrayRow0 = 29 * kPage + 3998,
                  kSmallKrayRow1 = 29 * kPage + 3896, kSmallKrayRow2 = 29 * kPage + 3769,
                  kSmallKrayRow0VarTable = 29 * kPage + 4091;
// small.mdb: the Id of kray's catalog row (row 18 of the catalog; MSysObjects' own, row 4, is 2).
const std::size_t kSmallCatalogKrayId = 59767;
// types.mdb: the column entries of alltypes' f_long and f_bool, and where f_byte's name (the
// second column's) begins with its length.
const std::size_t kTypesLongEntry = 114826, kTypesBoolEntry = 114951, kTypesByteName = 115132;
// memo.mdb: the LvProp headers of catalog rows 3 and 16 (page 14), which point to rows 0 and
// 2 of the long-value page 23 (row 15's to row 1).
const std::size_t kMemoCatalogRow3LvProp = 61154, kMemoCatalogRow16LvProp = 59989;
const std::size_t kMemoNoteHeader = 29 * kPage + 1877, kMemoCatalogLvProp = 14 * kPage + 2905;
// memo.mdb: the in-row header of the note "number 3125" of kray's row id 1 (13 bytes after it).
const std::size_t kMemoInlineNoteHeader = 29 * kPage + 4054;
// Where the first row of a page with one row starts, for the pointer at its head.
std::size_t FirstRow(const std::string& fixture, std::size_t page) {
  std::string d = ReadFileBytes(JetFixture(fixture));
  return page * kPage + (LoadU16LE(d.data() + page * kPage + 14) & 0x1FFF);
}

TEST(JetDamage, EachDamageGivesTheDamageErrorNamingTableAndFault) {
  const std::size_t memo31 = FirstRow("memo.mdb", 31), memo32 = FirstRow("memo.mdb", 32);
  const std::size_t lvProp = FirstRow("memo.mdb", 22);
  std::vector<DamageCase> cases = {
      // libmdb's catalog reader crashed (SIGSEGV) on a usage map of no bytes.
      {"catalog usage map is an empty row", "small.mdb",
       {{kSmallCatalogDef + 55, {0x01}}, {kSmallCatalogDef + 59, {0x00}}, {6 * kPage + 14 + 2, Le16(0x0FBB)}},
       "table 'MSysObjects': its page usage map points to row 1 of page 6, which is empty or not there"},
      {"catalog usage map is a row its page lacks", "small.mdb", {{kSmallCatalogDef + 55, {0xFF}}},
       "table 'MSysObjects': its page usage map points to row 255 of page 6, which is empty or not there"},
      // libmdb's catalog reader followed this chain for ever, growing without end.
      {"catalog LvProp chain points to itself", "memo.mdb",
       {{kMemoCatalogLvProp, Le32(0x000007C2)}, {lvProp, Le32(22u << 8)}},
       "table 'MSysObjects': a memo or OLE value's chain of pages loops back to row 0 of page 22 (row 14 of page 14)"},
      {"memo chain points to itself", "memo.mdb", {{memo31, Le32(31u << 8)}},
       "table 'kray': a memo or OLE value's chain of pages loops back to row 0 of page 31 (row 21 of page 29)"},
      // With its real length this loop once gave wrong text from character 4,072 on.
      {"memo chain loops over two pages", "memo.mdb", {{memo32, Le32(31u << 8)}},
       "table 'kray': a memo or OLE value's chain of pages loops back to row 0 of page 31 (row 21 of page 29)"},
      {"memo chain loops, its length huge", "memo.mdb",
       {{memo32, Le32(31u << 8)}, {kMemoNoteHeader, Le32(0x3FFFFFFF)}},
       "table 'kray': a memo or OLE value says it has 1073741823 bytes, more than the file holds (row 21 of page 29)"},
      {"memo length larger than its chain", "memo.mdb", {{kMemoNoteHeader, Le32(200000)}},
       "table 'kray': a memo or OLE value's chain of pages ends before its length (row 21 of page 29)"},
      {"usage map pointer far beyond the file", "small.mdb", {{kSmallKrayDef + 55, Le32(0xFFFFFF00)}},
       "table 'kray': its page usage map is said to be on page 16777215, beyond the file's last page 30"},
      {"usage map's bitmap page beyond the file", "small.mdb", {{25 * kPage + 4027 + 1, Le32(0xFFFF)}},
       "table 'kray': its page usage map continues on page 65535, beyond the file's last page 30"},
      {"usage map names a page beyond the file", "small.mdb", {{30 * kPage + 4 + 5, {0x01}}},
       "table 'kray': its page usage map names page 40, beyond the file's last page 30"},
      {"index count beyond the file", "small.mdb", {{kSmallKrayDef + 51, Le32(0x10000000)}},
       "table 'kray': its definition lists 268435456 indexes, more than the file can hold"},
      {"index count beyond the definition", "small.mdb", {{kSmallKrayDef + 51, Le32(1000)}},
       "table 'kray': its definition ends before its index entries"},
      {"definition pages loop", "small.mdb", {{kSmallKrayDef + 51, Le32(1000)}, {kSmallKrayDef + 4, Le32(24)}},
       "table 'kray': its definition's pages loop back to page 24"},
      {"definition continues on a data page", "small.mdb",
       {{kSmallKrayDef + 51, Le32(1000)}, {kSmallKrayDef + 4, Le32(29)}},
       "table 'kray': page 29 of its definition is not a definition page"},
      {"too many columns", "small.mdb", {{kSmallKrayDef + 45, Le16(300)}},
       "table 'kray': its definition lists 300 columns; a table has at most 255"},
      {"usage map names its bitmap page twice", "small.mdb", {{kSmallKrayMap + 5, Le32(30)}},
       "table 'kray': its page usage map names page 30 twice"},

      // Each row is used once: a relocated row's target is flagged deleted, so that the scan
      // skips it, and no other pointer leads there; a long-value row belongs to one value.
      {"relocated row points to a row the scan reads", "small.mdb",
       {{kSmallKrayRows + 2 * 1, Le16(3896 | 0x4000)}, {kSmallKrayRow1, Le32(29u << 8)}},
       "table 'kray': a relocated row points to row 0 of page 29, which the table also reads as a row of its own "
       "(row 1 of page 29)"},
      {"two relocated rows point to one row", "small.mdb",
       {{kSmallKrayRows, Le16(3998 | 0x8000)},
        {kSmallKrayRows + 2 * 1, Le16(3896 | 0x4000)},
        {kSmallKrayRow1, Le32(29u << 8)},
        {kSmallKrayRows + 2 * 2, Le16(3769 | 0x4000)},
        {kSmallKrayRow2, Le32(29u << 8)}},
       "table 'kray': a relocated row points to row 0 of page 29, which another relocated row points to as well "
       "(row 2 of page 29)"},
      {"two catalog values share a long-value row", "memo.mdb", {{kMemoCatalogRow16LvProp + 4, Le32(23u << 8 | 1)}},
       "table 'MSysObjects': a memo or OLE value uses row 1 of page 23, which another memo or OLE value uses as well "
       "(row 16 of page 14)"},
      {"a long value among the table's own rows", "memo.mdb", {{kMemoCatalogRow3LvProp + 4, Le32(14u << 8)}},
       "table 'MSysObjects': a memo or OLE value points to page 14, which holds the table's rows (row 3 of page 14)"},
      {"a row's variable-size offsets go down", "small.mdb", {{kSmallKrayRow0VarTable - 2, Le16(60)}},
       "table 'kray': a row's offsets are out of order (row 0 of page 29)"},

      // Damage that the format makes visible is an error, never other values.
      {"relocated row points to another pointer", "small.mdb",
       {{kSmallKrayRows, Le16(3998 | 0xC000)},
        {kSmallKrayRows + 2 * 1, Le16(3896 | 0x4000)},
        {kSmallKrayRow1, Le32(29u << 8)}},
       "table 'kray': a relocated row points to row 0 of page 29, which is itself a relocation pointer "
       "(row 1 of page 29)"},
      {"a row that holds no columns", "small.mdb", {{kSmallKrayRow0, Le16(0)}},
       "table 'kray': a row holds no columns (row 0 of page 29)"},
      {"a page that names more rows than a pointer can", "small.mdb", {{kSmallKrayPage + 12, Le16(300)}},
       "table 'kray': its data page 29 says it has 300 rows; a page holds at most 256"},
      {"a page in the usage map that is no data page", "small.mdb", {{kSmallKrayPage, {0x00}}},
       "table 'kray': its page usage map lists page 29, which is not one of its data pages"},
      {"a page in the usage map that is another table's", "small.mdb", {{kSmallKrayPage + 4, Le32(2)}},
       "table 'kray': its page usage map lists page 29, which is not one of its data pages"},
      {"a row rule broken where a relocated row's pointer leads", "small.mdb",
       {{kSmallKrayRows, Le16(3998 | 0x8000)},
        {kSmallKrayRows + 2 * 1, Le16(3896 | 0x4000)},
        {kSmallKrayRow1, Le32(29u << 8)},
        {kSmallKrayRow0, Le16(0)}},
       "table 'kray': a row holds no columns (row 0 of page 29, which the pointer of row 1 of page 29 leads to)"},
      {"a page's row count one lower", "small.mdb", {{kSmallKrayPage + 12, Le16(20)}},
       "table 'kray': its data page 29 says it has 2030 bytes free, but its rows leave 2131"},
      {"a long-value page's free space one more", "memo.mdb", {{31 * kPage + 2, Le16(5)}},
       "table 'kray': its data page 31 says it has 5 bytes free, but its rows leave 4 (row 21 of page 29)"},
      {"a usage map's bitmap page a definition page", "small.mdb", {{kSmallKrayMap + 1, Le32(24)}},
       "table 'kray': its page usage map continues on page 24, which is not a usage map page"},
      {"the usage map is the free-space map", "small.mdb", {{kSmallKrayDef + 59, Le32(25u << 8)}},
       "table 'kray': its page usage map and its free-space map are the same row (row 0 of page 25)"},
      {"a fixed LONG column made an INTEGER", "types.mdb", {{kTypesLongEntry, {0x03}}},
       "table 'alltypes': its column 'f_long' declares 4 bytes, but its type INTEGER takes 2"},
      {"a fixed Yes/No column of 2 bytes", "types.mdb", {{kTypesBoolEntry + 23, Le16(2)}},
       "table 'alltypes': its column 'f_bool' declares 2 bytes, but its type Yes/No takes 0 or 1"},
      {"a column name of no characters", "types.mdb", {{kTypesByteName, Le16(0)}},
       "table 'alltypes': its column 2 has an empty name"},
      {"a control character in a column name", "types.mdb", {{kTypesByteName + 2, {0x01}}},
       "table 'alltypes': the name of its column 2 holds the control character 0x01"},
      {"a present column without a slot", "small.mdb", {{kSmallKrayRow0VarTable + 2, Le16(5)}},
       "table 'kray': a row's null mask says column 'note' has a value, but the row has no slot for it "
       "(row 0 of page 29)"},
      {"a chained memo's length 1,000 short", "memo.mdb", {{kMemoNoteHeader, Le32(80016 - 1000)}},
       "table 'kray': a memo or OLE value says it has 79016 bytes, but its chain of pages holds more "
       "(row 21 of page 29)"},
      {"a chained memo's length that ends with its next to last row", "memo.mdb",
       {{kMemoNoteHeader, Le32(77368)}},
       "table 'kray': a memo or OLE value says it has 77368 bytes, but its chain of pages goes on (row 21 of page 29)"},
      {"an in-row memo's length 5 of its 13 bytes", "memo.mdb", {{kMemoInlineNoteHeader, Le32(0x80000005)}},
       "table 'kray': a memo or OLE value says it has 5 bytes, but its row holds 13 (row 0 of page 29)"},
      {"a memo pointed at a catalog row", "memo.mdb",
       {{kMemoNoteHeader, Le32(0x40000000 | 13)}, {kMemoNoteHeader + 4, Le32(14u << 8 | 3)}},
       "table 'kray': a memo or OLE value points to page 14, which is not a long-value page (row 21 of page 29)"},

      // Each column slot of a row belongs to one column.
      {"no variable-size slots", "small.mdb", {{kSmallKrayDef + 43, Le16(0)}},
       "table 'kray': its column 'numer' is variable-size column 0 of a row, but its definition gives rows 0 "
       "variable-size columns"},
      {"a column number beyond the limit", "small.mdb", {{kSmallKrayNote + 5, Le16(0x1F02)}},
       "table 'kray': its column 'note' has the number 7938, but its definition numbers columns below 7"},
      {"two columns with one number", "small.mdb", {{kSmallKrayVlad + 5, Le16(1)}},
       "table 'kray': its columns 'numer' and 'vlad' have the same number 1"},
      {"two columns in one variable-size slot", "small.mdb", {{kSmallKrayVlad + 7, Le16(0)}},
       "table 'kray': its columns 'numer' and 'vlad' are the same variable-size column 0 of a row"},
      {"fixed-size columns overlap", "small.mdb", {{kSmallCatalogType + 21, Le16(6)}},
       "table 'MSysObjects': its columns 'ParentId' (bytes 4 to 8 of a row) and 'Type' (bytes 6 to 8) overlap"},
      {"a fixed-size column beyond a page", "small.mdb", {{kSmallCatalogId + 21, Le16(4095)}},
       "table 'MSysObjects': its column 'Id' lies at bytes 4095 to 4099 of a row, beyond any page"},

      // The catalog's columns as its reader needs them.
      {"catalog Type loses its fixed flag", "small.mdb", {{kSmallCatalogType + 15, {0x12}}},
       "table 'MSysObjects': its columns 'Type' and 'Owner' are the same variable-size column 1 of a row"},
      {"catalog Type variable-size in a slot of its own", "small.mdb",
       {{kSmallCatalogDef + 43, Le16(12)}, {kSmallCatalogType + 15, {0x12}}, {kSmallCatalogType + 7, Le16(11)}},
       "table 'MSysObjects': its column 'Type' is not a fixed-size INTEGER column"},
      {"catalog Name not text", "small.mdb", {{kSmallCatalogName, {12}}},
       "table 'MSysObjects': its column 'Name' is not a variable-size TEXT column"},
      {"catalog without Flags", "small.mdb", {{kSmallCatalogFlagsName, {'G'}}},
       "table 'MSysObjects': it has no column 'Flags'"},
      {"two catalog rows with one Id", "small.mdb", {{kSmallCatalogKrayId, Le32(2)}},
       "table 'MSysObjects': its rows 4 and 18 have the same Id 2"},
      {"a user table's entry at a system table's definition", "small.mdb", {{kSmallCatalogKrayId, Le32(0x01000002)}},
       "table 'kray': its catalog entry leads to page 2, which holds no user table's definition"},
  };
  // Type codes that Jet 4 does not define, given to kray's column street.
  for (const std::uint8_t code : {0x00, 0x0D, 0x0E, 0x12, 0x80, 0xFF}) {
    cases.push_back({"an undefined type code", "small.mdb", {{kSmallKrayStreet, {code}}},
                     "table 'kray': its column 'street' has the type code " + std::to_string(code) +
                         ", which Jet 4 does not define"});
  }
  TempFolder dir("spr-jet");
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Path("damaged.mdb");
    WriteFileBytes(path, Patched(c.fixture, c.patches));
    EXPECT_EQ(OpenAndReadAll(path), "The database '" + path + "' is damaged: " + c.message + ".");
  }
}

// Counts, offsets and pointers of the structures the reader follows (definition pages, usage
// maps and their bitmap pages, data and long-value pages), overwritten with the values that
// break readers (0, 1, all ones, the page itself, the next page, a row the page lacks): opening
// and reading every table either works or raises EDatabaseError, never anything else.
TEST(JetDamage, PointersAndCountsOverwrittenNeverCrash) {
  TempFolder dir("spr-jet");
  const std::string path = dir.Path("hostile.mdb");
  std::mt19937 rng(13);
  int errors = 0, runs = 0;
  for (const char* fixture : {"small.mdb", "memo.mdb", "types.mdb", "nokray.mdb"}) {
    const std::string original = ReadFileBytes(JetFixture(fixture));
    std::vector<std::size_t> pages;  // definition, data and usage bitmap pages
    for (std::size_t p = 1; p < original.size() / kPage; ++p) {
      unsigned char type = static_cast<unsigned char>(original[p * kPage]);
      if (type == 1 || type == 2 || type == 5) pages.push_back(p);
    }
    for (int i = 0; i < 150; ++i) {
      std::string d = original;
      for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) {
        const std::size_t page = pages[rng() % pages.size()];
        const std::uint32_t values[] = {0, 1, 0xFF, 0xFFFF, 0xFFFFFFFF, static_cast<std::uint32_t>(page << 8),
                                        static_cast<std::uint32_t>((page + 1) << 8), 0x1FFF, 0x8000, 0x4000,
                                        0x3FFFFFFF, static_cast<std::uint32_t>(rng())};
        const std::uint32_t v = values[rng() % (sizeof values / sizeof values[0])];
        const std::size_t width = 1u << (rng() % 3);  // 1, 2 or 4 bytes
        const std::size_t at = page * kPage + (rng() % 2 ? rng() % 96 : rng() % (kPage - 4));
        for (std::size_t b = 0; b < width; ++b) d[at + b] = static_cast<char>(v >> (8 * b));
      }
      WriteFileBytes(path, d);
      try {
        JetDatabase db(path);
        for (const AnsiString& name : db.TableNames()) {
          auto t = db.Table(name);
          for (int c = 0; c < t->ColumnCount(); ++c) {
            for (int r = 0; r < t->RowCount(); ++r) t->Value(r, c);
          }
        }
      } catch (const EDatabaseError&) {
        ++errors;
      }
      ++runs;
    }
  }
  EXPECT_GT(errors, runs / 10);  // the damage is noticed, not read past
}

// The same memo chain, undamaged, gives the whole note: the checks do not refuse a good chain.
TEST(JetDamage, GoodMemoChainReadsInFull) {
  JetDatabase db(JetFixture("memo.mdb"));
  auto t = db.Table("kray");
  ASSERT_EQ(t->RowCount(), 22);
  EXPECT_EQ(t->Text(21, 6).size(), 40008u);
}

// Fixed-size columns of types without a size of their own hold their declared bytes: the
// catalog's MSysAccessObjects.Data (type 0x11, 3,992 bytes) in every fixture.
TEST(JetDamage, FixedColumnOfUnknownTypeKeepsItsBytes) {
  for (const char* fixture : {"small.mdb", "memo.mdb", "types.mdb", "empty.mdb", "nokray.mdb", "demo.mdb"}) {
    SCOPED_TRACE(fixture);
    JetFile file(JetFixture(fixture));
    bool found = false;
    for (const JetTableEntry& e : ReadJetCatalog(file)) {
      if (e.name != "MSysAccessObjects") continue;
      found = true;
      EXPECT_FALSE(e.user);
      auto t = LoadJetTable(file, e);
      int data = t->FindColumn("Data");
      ASSERT_GE(data, 0);
      EXPECT_EQ(t->Column(data).DataType, ftVarBytes);
      EXPECT_EQ(t->Column(data).Size, 3992);
      for (int r = 0; r < t->RowCount(); ++r) {
        if (!t->IsNull(r, data)) {
          EXPECT_EQ(t->Data(data).Cell(r).size(), 3992u);
        }
      }
    }
    EXPECT_TRUE(found);
  }
}

// Files that are Access databases of another kind than Jet 4 are refused as not supported.
TEST(JetDamage, OtherAccessFormatsAreNotSupported) {
  TempFolder dir("spr-jet");
  const std::string only = "only Access 2000 to 2003 format (Jet 4) .mdb databases can be read.";
  struct Case {
    const char* name;
    std::vector<Patch> patches;
    std::string message;
  } cases[] = {
      {"accdb", {{4, {'S', 't', 'a', 'n', 'd', 'a', 'r', 'd', ' ', 'A', 'C', 'E', ' ', 'D', 'B'}}, {0x14, {2}}},
       "it is an Access 2007 or later (.accdb) database, which is not supported; " + only},
      {"jet3", {{0x14, {0}}}, "it is an Access 97 (Jet 3) database, which is not supported; " + only},
      {"version 7", {{0x14, {7}}}, "its format version (7) is not supported; " + only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Path("other.mdb");
    WriteFileBytes(path, Patched("small.mdb", c.patches));
    EXPECT_EQ(OpenAndReadAll(path), "Unrecognized database format '" + path + "': " + c.message);
  }
}

}  // namespace
