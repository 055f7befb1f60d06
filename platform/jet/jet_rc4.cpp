/*
 * Decodes Jet pages with RC4: each page gets its own 4-byte key, the database key XOR the page
 * number stored little-endian, and the key stream is XORed over the bytes. JetDecodePage builds
 * that key and calls JetRc4, while JetDecodePagePair runs two independent cipher states in one
 * loop.
 */
#include "platform/jet/jet_rc4.h"

#include "platform/core/little_endian.h"

namespace {

// RC4's key schedule: the state for a 4-byte key.
void Schedule(const std::uint8_t key[4], std::uint8_t s[256]) {
  for (unsigned i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  // The key byte index i & 3 repeats the 4-byte key over all 256 steps.
  for (unsigned i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i & 3]) & 0xFF;
    const std::uint8_t t = s[i];
    s[i] = s[j];
    s[j] = t;
  }
}

}  // namespace

void JetRc4(const std::uint8_t key[4], std::uint8_t* data, std::size_t n) {
  std::uint8_t s[256];
  Schedule(key, s);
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

void JetDecodePagePair(std::uint32_t databaseKey, std::uint32_t pageA, std::uint8_t* a, std::uint32_t pageB,
                       std::uint8_t* b, std::size_t n) {
  std::uint8_t keyA[4], keyB[4], sa[256], sb[256];
  StoreU32LE(keyA, databaseKey ^ pageA);
  StoreU32LE(keyB, databaseKey ^ pageB);
  Schedule(keyA, sa);
  Schedule(keyB, sb);
  // One i serves both streams because it advances the same way in each; ja and jb stay separate
  // since each depends on its own state.
  unsigned i = 0, ja = 0, jb = 0;
  for (std::size_t x = 0; x < n; ++x) {
    i = (i + 1) & 0xFF;
    const std::uint8_t xa = sa[i], xb = sb[i];
    ja = (ja + xa) & 0xFF;
    jb = (jb + xb) & 0xFF;
    const std::uint8_t ya = sa[ja], yb = sb[jb];
    sa[i] = ya;
    sa[ja] = xa;
    sb[i] = yb;
    sb[jb] = xb;
    a[x] ^= sa[(xa + ya) & 0xFF];
    b[x] ^= sb[(xb + yb) & 0xFF];
  }
}

void JetDecodePage(std::uint32_t databaseKey, std::uint32_t page, std::uint8_t* data, std::size_t n) {
  std::uint8_t key[4];
  // For example, databaseKey 0x10 and page 3 give the key bytes 13 00 00 00.
  StoreU32LE(key, databaseKey ^ page);
  JetRc4(key, data, n);
}
