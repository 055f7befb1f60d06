/*
 * Converts text between the single-byte ANSI code page and Unicode (UTF-8, UTF-16) and gives that
 * code page's case mapping, case-insensitive comparison and ordering. All functions read one set
 * of tables, built on first use from iconv's definition of the code page and only read afterwards.
 * The tables hold byte to code point and back, case pairs, a collation weight per byte and a dense
 * rank of those weights for sort keys. A character the code page lacks becomes '?'.
 */
#include "platform/core/ansi_string.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/little_endian.h"
#include "platform/core/utf8.h"

namespace {

// The code page's tables, built once from iconv's CP1251 definition.
struct CodePageTables {
  std::array<char16_t, 256> toUnicode{};
  std::unordered_map<char32_t, unsigned char> fromUnicode;
  std::array<unsigned char, 0x60> fromCyrillic{};  // U+0400..U+045F, 0 = none
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  std::array<std::uint16_t, 256> weight{};
  std::array<unsigned char, 256> rank{};  // the weights numbered densely, in their order

  CodePageTables() {
    iconv_t cd = iconv_open("UTF-32LE", kAnsiCodePageName);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP1251");
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char out[8] = {};
      char* inp = &in;
      char* outp = out;
      size_t inLeft = 1, outLeft = sizeof out;
      char32_t u = U'?';
      // A byte counts only when it converted to exactly one UTF-32 code point, using 4 of the 8
      // output bytes; a byte the code page leaves undefined becomes '?'.
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 4) {
        u = LoadU32LE(out);
      }
      // Resets the converter's state so a failed byte cannot affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      toUnicode[b] = static_cast<char16_t>(u);
      // Undefined bytes must not claim '?' in the reverse map. Emplace keeps the first byte seen,
      // so the lowest byte wins when two share a code point.
      if (u != U'?' || b == '?') fromUnicode.emplace(u, static_cast<unsigned char>(b));
      if (u >= 0x400 && u < 0x460) fromCyrillic[u - 0x400] = static_cast<unsigned char>(b);
    }
    iconv_close(cd);
    for (int b = 0; b < 256; ++b) {
      upper[b] = lower[b] = static_cast<unsigned char>(b);
    }
    for (int b = 0; b < 256; ++b) {
      char32_t u = toUnicode[b];
      char32_t up = u;
      // Capitals are found in Unicode (а U+0430 to А U+0410, ё U+0451 to Ё U+0401) and mapped back
      // to bytes; a letter whose capital the code page lacks maps to itself.
      if (u >= U'a' && u <= U'z') up = u - 0x20;
      else if (u >= 0x430 && u <= 0x44F) up = u - 0x20;
      else if (u >= 0x450 && u <= 0x45F) up = u - 0x50;
      else if (u == 0x491) up = 0x490;
      if (up != u) {
        auto it = fromUnicode.find(up);
        if (it != fromUnicode.end()) {
          upper[b] = it->second;
          lower[it->second] = static_cast<unsigned char>(b);
        }
      }
    }
    // Must follow the case tables: ComputeWeight reads lower, so both cases of a letter share a
    // weight.
    for (int b = 0; b < 256; ++b) weight[b] = ComputeWeight(static_cast<unsigned char>(b));
    std::array<std::uint16_t, 256> sorted = weight;
    std::sort(sorted.begin(), sorted.end());
    auto end = std::unique(sorted.begin(), sorted.end());
    for (int b = 0; b < 256; ++b) {
      // Equal weights share a rank and order is kept; 256 bytes give at most 256 distinct weights,
      // which fits one byte.
      rank[b] = static_cast<unsigned char>(std::lower_bound(sorted.begin(), end, weight[b]) - sorted.begin());
    }
  }

  std::uint16_t ComputeWeight(unsigned char c) const {
    if (c < 32) return c;
    // Bands: control bytes 0..31, other bytes 64..287, digits 300..309, Latin letters 400..425,
    // Cyrillic letters from 500. So symbols sort before digits, and digits before letters.
    char32_t u = toUnicode[lower[c]];
    if (u >= U'0' && u <= U'9') return static_cast<std::uint16_t>(300 + (u - U'0'));
    if (u >= U'a' && u <= U'z') return static_cast<std::uint16_t>(400 + (u - U'a'));
    if (u >= 0x430 && u <= 0x44F) {  // а..я: the Russian alphabet, room for variants between
      // Example: е U+0435 gets 500 + 5*4 = 520 and ж gets 524, so ё with step 1 gets 521 and є
      // with step 2 gets 522.
      return static_cast<std::uint16_t>(500 + (u - 0x430) * 4);
    }
    // Letters of other Cyrillic alphabets stand right after their nearest Russian letter.
    struct Variant { char32_t letter; char32_t base; int step; };
    static constexpr Variant kVariants[] = {
        {0x451, 0x435, 1},  // ё after е
        {0x454, 0x435, 2},  // є
        {0x491, 0x433, 1},  // ґ after г
        {0x453, 0x433, 2},  // ѓ
        {0x452, 0x434, 1},  // ђ after д
        {0x455, 0x437, 1},  // ѕ after з
        {0x456, 0x438, 1},  // і after и
        {0x457, 0x438, 2},  // ї
        {0x458, 0x439, 1},  // ј after й
        {0x45C, 0x43A, 1},  // ќ after к
        {0x459, 0x43B, 1},  // љ after л
        {0x45A, 0x43D, 1},  // њ after н
        {0x45B, 0x442, 1},  // ћ after т
        {0x45E, 0x443, 1},  // ў after у
        {0x45F, 0x447, 1},  // џ after ч
    };
    for (const Variant& v : kVariants) {
      if (v.letter == u) return static_cast<std::uint16_t>(500 + (v.base - 0x430) * 4 + v.step);
    }
    return static_cast<std::uint16_t>(32 + c);  // blanks, punctuation and symbols by code
  }
};

const CodePageTables& Tables() {
  static const CodePageTables tables;
  return tables;
}

}  // namespace

unsigned char UnicodeToAnsiChar(char32_t u) {
  if (u < 0x80) return static_cast<unsigned char>(u);
  const CodePageTables& t = Tables();
  if (u >= 0x400 && u < 0x460) {
    unsigned char b = t.fromCyrillic[u - 0x400];
    return b ? b : '?';
  }
  auto it = t.fromUnicode.find(u);
  return it == t.fromUnicode.end() ? '?' : it->second;
}

char16_t AnsiCharToUnicode(unsigned char c) { return Tables().toUnicode[c]; }

AnsiString Utf8ToAnsi(std::string_view utf8) {
  AnsiString out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // DecodeUtf8 advances i past the whole sequence; a code point with no byte becomes '?'.
    out += static_cast<char>(UnicodeToAnsiChar(DecodeUtf8(utf8, i)));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  const CodePageTables& t = Tables();
  std::string out;
  // Only a capacity hint: a non-ASCII byte can take up to three UTF-8 bytes.
  out.reserve(ansi.size() * 2);
  for (char ch : ansi) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else AppendUtf8(out, t.toUnicode[c]);
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  const CodePageTables& t = Tables();
  std::u16string out;
  out.reserve(ansi.size());
  for (char ch : ansi) out += t.toUnicode[static_cast<unsigned char>(ch)];
  return out;
}

AnsiString Utf16ToAnsi(std::u16string_view utf16) {
  AnsiString out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char16_t u = utf16[i];
    // A surrogate pair consumes both units and yields one '?'; a lone surrogate is looked up as a
    // single unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      ++i;  // a character beyond the BMP: never in CP1251
      out += '?';
      continue;
    }
    out += static_cast<char>(UnicodeToAnsiChar(u));
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t before = i;
    if (DecodeUtf8(bytes, i) == kReplacementCharacter) {
      // U+FFFD itself is valid (EF BF BD); a malformed sequence advances by one byte only.
      if (i - before != 3) return false;
    }
  }
  return true;
}

unsigned char AnsiUpperChar(unsigned char c) { return Tables().upper[c]; }
unsigned char AnsiLowerChar(unsigned char c) { return Tables().lower[c]; }

AnsiString AnsiUpperCase(std::string_view s) {
  const CodePageTables& t = Tables();
  AnsiString out(s);
  for (char& ch : out) ch = static_cast<char>(t.upper[static_cast<unsigned char>(ch)]);
  return out;
}

AnsiString AnsiLowerCase(std::string_view s) {
  const CodePageTables& t = Tables();
  AnsiString out(s);
  for (char& ch : out) ch = static_cast<char>(t.lower[static_cast<unsigned char>(ch)]);
  return out;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  // One byte is one character, so differing sizes cannot match; 'A' and 'a' match because both
  // lower to 'a'.
  if (a.size() != b.size()) return false;
  const CodePageTables& t = Tables();
  for (size_t i = 0; i < a.size(); ++i) {
    if (t.lower[static_cast<unsigned char>(a[i])] != t.lower[static_cast<unsigned char>(b[i])]) return false;
  }
  return true;
}

std::uint16_t AnsiCollationWeight(unsigned char c) { return Tables().weight[c]; }

int AnsiCompareText(std::string_view a, std::string_view b) {
  const CodePageTables& t = Tables();
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int wa = t.weight[static_cast<unsigned char>(a[i])];
    int wb = t.weight[static_cast<unsigned char>(b[i])];
    // Weights ignore case, so "Ab" and "aB" compare equal; ё (521) sorts after е (520) and before
    // ж (524).
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void AppendAnsiSortKey(std::string_view s, std::string& out) {
  const CodePageTables& t = Tables();
  // One rank byte per character; comparing two such keys as unsigned bytes gives the same order as
  // AnsiCompareText.
  for (char ch : s) out += static_cast<char>(t.rank[static_cast<unsigned char>(ch)]);
}
