#include "platform/jet/jet_text.h"

#include <array>

#include "platform/core/ansi_string.h"
#include "platform/core/little_endian.h"

namespace {

// UTF-16 unit -> CP1251 byte, built once from the code page's own tables.
const std::array<unsigned char, 65536>& UnitTable() {
  static const auto* table = [] {
    auto* t = new std::array<unsigned char, 65536>();
    for (std::uint32_t u = 0; u < 65536; ++u) {
      (*t)[u] = (u >= 0xD800 && u <= 0xDFFF) ? '?' : UnicodeToAnsiChar(u);
    }
    return t;
  }();
  return *table;
}

bool IsHighSurrogate(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Two-byte characters [p, p + n): n/2 units; an odd last byte gives "?".
std::size_t DecodeUnits(const std::uint8_t* p, std::size_t n, char* out,
                        const std::array<unsigned char, 65536>& table) {
  std::size_t units = n / 2;
  char* o = out;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t u = LoadU16LE(p + 2 * i);
    if (IsHighSurrogate(u) && i + 1 < units) {
      std::uint16_t next = LoadU16LE(p + 2 * i + 2);
      if (IsLowSurrogate(next)) ++i;  // one character beyond the BMP: one "?"
    }
    *o++ = static_cast<char>(table[u]);
  }
  if (n % 2) *o++ = '?';
  return static_cast<std::size_t>(o - out);
}

}  // namespace

unsigned char JetUnitToAnsi(std::uint16_t unit) { return UnitTable()[unit]; }

std::size_t DecodeJetText(const std::uint8_t* p, std::size_t n, char* out) {
  const auto& table = UnitTable();
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    // Compressed: runs separated by 00 bytes, starting with one byte per character.
    char* o = out;
    bool oneByte = true;
    std::size_t runStart = 2;
    for (std::size_t i = 2; i <= n; ++i) {
      if (i < n && p[i] != 0) continue;
      if (oneByte) {
        for (std::size_t k = runStart; k < i; ++k) *o++ = static_cast<char>(table[p[k]]);
      } else {
        o += DecodeUnits(p + runStart, i - runStart, o, table);
      }
      oneByte = !oneByte;
      runStart = i + 1;
    }
    return static_cast<std::size_t>(o - out);
  }
  return DecodeUnits(p, n, out, table);
}
