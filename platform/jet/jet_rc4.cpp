#include "platform/jet/jet_rc4.h"

#include "platform/core/little_endian.h"

void JetRc4(const std::uint8_t key[4], std::uint8_t* data, std::size_t n) {
  std::uint8_t s[256];
  for (unsigned i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  for (unsigned i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i & 3]) & 0xFF;
    const std::uint8_t t = s[i];
    s[i] = s[j];
    s[j] = t;
  }
  unsigned i = 0, j = 0;
  for (std::size_t x = 0; x < n; ++x) {
    i = (i + 1) & 0xFF;
    const std::uint8_t a = s[i];
    j = (j + a) & 0xFF;
    const std::uint8_t b = s[j];
    s[i] = b;
    s[j] = a;
    data[x] ^= s[(a + b) & 0xFF];
  }
}

void JetDecodePage(std::uint32_t databaseKey, std::uint32_t page, std::uint8_t* data, std::size_t n) {
  std::uint8_t key[4];
  StoreU32LE(key, databaseKey ^ page);
  JetRc4(key, data, n);
}
