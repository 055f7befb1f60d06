// Encoded (RC4) files: the fixtures encoded as Access encodes a file with a database key read
// exactly as the plain files do, each page decoded as libmdb decodes it; damage in them is
// reported as in a plain file.

#include <gtest/gtest.h>

#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_catalog.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_rc4.h"
#include "platform/jet/jet_table_loader.h"
#include "tests/jet/jet_test_support.h"

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::uint32_t kDatabaseKey = 0x5A17C0DE;

// The header from 0x18 on (126 bytes) is itself RC4-encoded under a fixed key; the database
// key lies at 0x3E in its plain form. Every other page is encoded under its own key.
std::string Encoded(std::string d) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(d.data());
  const std::uint8_t headerKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
  JetRc4(headerKey, bytes + 0x18, 126);
  StoreU32LE(bytes + 0x3E, kDatabaseKey);
  JetRc4(headerKey, bytes + 0x18, 126);
  for (std::size_t p = 1; p < d.size() / kPage; ++p) {
    JetDecodePage(kDatabaseKey, static_cast<std::uint32_t>(p), bytes + p * kPage, kPage);
  }
  return d;
}

// Every table of the file, system tables included, as rows of text; or the error.
std::vector<std::string> EveryTable(const std::string& path) {
  std::vector<std::string> out;
  try {
    JetFile file(path);
    for (const JetTableEntry& e : ReadJetCatalog(file)) {
      out.push_back("== " + AnsiToUtf8(e.name));
      for (std::string& row : TableRows(*LoadJetTable(file, e))) out.push_back(std::move(row));
    }
  } catch (const EDatabaseError& e) {
    out.push_back(e.Message());
  }
  return out;
}

TEST(JetEncoded, EncodedFilesReadAsThePlainOnes) {
  TempFolder dir("spr-jet");
  for (const char* fixture : {"small.mdb", "memo.mdb", "types.mdb", "demo.mdb"}) {
    SCOPED_TRACE(fixture);
    const std::string plain = ReadFileBytes(JetFixture(fixture));
    const std::string path = dir.Path("encoded.mdb");
    WriteFileBytes(path, Encoded(plain));

    // libmdb, reading the encoded file, sees the plain pages: the encoding is Access's own.
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    ASSERT_NE(mdb, nullptr);
    EXPECT_EQ(mdb->f->db_key, kDatabaseKey);
    for (std::size_t p = 1; p < plain.size() / kPage; ++p) {
      ASSERT_EQ(mdb_read_alt_pg(mdb, static_cast<unsigned long>(p)), static_cast<ssize_t>(kPage));
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(mdb->alt_pg_buf), kPage), plain.substr(p * kPage, kPage))
          << "page " << p;
    }
    mdb_close(mdb);

    EXPECT_EQ(EveryTable(path), EveryTable(JetFixture(fixture)));
  }
}

// Relocated rows of an encoded file lead to pages decoded once, before or after the scan
// reaches them; damage is named as in a plain file.
TEST(JetEncoded, RelocatedRowsAndDamageReadAsInAPlainFile) {
  constexpr std::size_t kRows = 29 * kPage + 14, kRow0 = 29 * kPage + 3998, kRow1 = 29 * kPage + 3896;
  TempFolder dir("spr-jet");
  const std::string path = dir.Path("encoded.mdb");
  const struct {
    const char* name;
    std::vector<Patch> patches;
  } cases[] = {
      {"row 1 relocated to row 0",
       {{kRows, Le16(3998 | 0x8000)}, {kRows + 2, Le16(3896 | 0x4000)}, {kRow1, Le32(29u << 8)}}},
      {"a row of no columns", {{kRow0, Le16(0)}}},
      {"a pointer to a pointer",
       {{kRows, Le16(3998 | 0xC000)}, {kRows + 2, Le16(3896 | 0x4000)}, {kRow1, Le32(29u << 8)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plain = Patched("small.mdb", c.patches);
    WriteFileBytes(path, plain);
    const std::vector<std::string> want = EveryTable(path);
    WriteFileBytes(path, Encoded(plain));
    EXPECT_EQ(EveryTable(path), want);
  }
}

}  // namespace
