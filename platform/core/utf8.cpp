/*
 * Decodes and encodes UTF-8 with bit masks. DecodeUtf8 takes the length from the lead byte and
 * gathers six bits from each continuation byte. It then rejects overlong, surrogate and
 * out-of-range results. AppendUtf8 writes the inverse and does no checks.
 */
#include "platform/core/utf8.h"

char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = 0;
  char32_t u = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    u = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    u = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    u = c & 0x07;
  } else {
    ++i;
    return kReplacementCharacter;
  }
  // The length is checked before any continuation byte is read, so a cut sequence never reads past
  // the view.
  if (i + len > s.size()) {
    ++i;
    return kReplacementCharacter;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if (!IsUtf8ContinuationByte(cc)) {
      ++i;
      return kReplacementCharacter;
    }
    u = (u << 6) | (cc & 0x3F);
  }
  // The least code point each length may hold. E0 80 80 decodes to 0, which is below 0x800, so it
  // is overlong and rejected.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < kMin[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    ++i;
    return kReplacementCharacter;
  }
  i += len;
  return u;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}
