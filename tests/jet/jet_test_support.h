#pragma once
// Helpers of the Jet tests: fixture paths; the scratch folder and whole-file reads and writes
// come from tests/support.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/little_endian.h"
#include "platform/jet/jet_table.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

inline std::string JetFixture(const std::string& name) { return std::string(SPR_FIXTURES_DIR) + "/jet/" + name; }
// Files written by Microsoft Access itself.
inline std::string AccessFixture(const std::string& name) {
  return std::string(SPR_FIXTURES_DIR) + "/access-written/" + name;
}

// Bytes written over a copy of a fixture.
struct Patch {
  std::size_t at;
  std::vector<std::uint8_t> bytes;
};
inline std::vector<std::uint8_t> Le32(std::uint32_t v) {
  std::vector<std::uint8_t> bytes(4);
  StoreU32LE(bytes.data(), v);
  return bytes;
}
inline std::vector<std::uint8_t> Le16(unsigned v) {
  std::vector<std::uint8_t> bytes(2);
  StoreU16LE(bytes.data(), static_cast<std::uint16_t>(v));
  return bytes;
}
// The bytes of a fixture of jet/ with the patches written over them, in order.
inline std::string Patched(const std::string& fixture, const std::vector<Patch>& patches) {
  std::string d = ReadFileBytes(JetFixture(fixture));
  for (const Patch& p : patches) {
    for (std::size_t i = 0; i < p.bytes.size(); ++i) d[p.at + i] = static_cast<char>(p.bytes[i]);
  }
  return d;
}

// `d` with the free space of page `page` set to the room between its row table and its lowest
// row, as Access keeps it: for patches that add, move or resize rows of a healthy page.
inline std::string FreeSpaceKept(std::string d, std::size_t page) {
  auto* p = reinterpret_cast<std::uint8_t*>(d.data()) + page * 4096;
  const unsigned count = LoadU16LE(p + 12);
  unsigned lowest = 4096;
  for (unsigned r = 0; r < count; ++r) lowest = std::min(lowest, LoadU16LE(p + 14 + 2 * r) & 0x1FFFu);
  StoreU16LE(p + 2, static_cast<std::uint16_t>(lowest - (14 + 2 * count)));
  return d;
}

// Each row of a table as "cell|cell|..." (UTF-8), NULL as "@".
inline std::vector<std::string> TableRows(const JetTable& t) {
  std::vector<std::string> rows;
  for (int r = 0; r < t.RowCount(); ++r) {
    std::string line;
    for (int c = 0; c < t.ColumnCount(); ++c) {
      const Variant v = t.Value(r, c);
      line += (c ? "|" : "") + (v.IsNull() ? std::string("@") : AnsiToUtf8(v.AsString()));
    }
    rows.push_back(line);
  }
  return rows;
}
