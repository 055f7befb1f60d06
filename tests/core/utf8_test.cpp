/*
 * Tests the UTF-8 helpers: DecodeUtf8 reads one code point at a byte offset and moves the offset
 * past it, AppendUtf8 encodes one, and the locale mapping uses decoding to check the separator
 * texts.
 */
#include "platform/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/format_settings.h"

TEST(Utf8, DecodesOneCodePointOrOneReplacementByteByByte) {
  struct Case {
    const char* what;
    std::string bytes;
    char32_t expected;
    std::size_t advance;
  };
  const Case cases[] = {
      {"ASCII", "A", U'A', 1},
      {"Cyrillic Ё", "\xD0\x81", 0x401, 2},
      {"euro sign", "\xE2\x82\xAC", 0x20AC, 3},
      {"beyond the BMP", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"the last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"U+FFFD itself", "\xEF\xBF\xBD", 0xFFFD, 3},
      {"a lone continuation byte", "\x80", 0xFFFD, 1},
      {"a byte that starts nothing", "\xF8\x88\x80\x80\x80", 0xFFFD, 1},
      {"0xFF", "\xFF", 0xFFFD, 1},
      {"cut short by the end", "\xE2\x82", 0xFFFD, 1},
      {"cut short by a plain byte", "\xD0\x41", 0xFFFD, 1},
      {"overlong NUL", "\xC0\x80", 0xFFFD, 1},
      {"overlong comma", "\xC0\xAC", 0xFFFD, 1},
      {"overlong three bytes", "\xE0\x80\xAF", 0xFFFD, 1},
      {"surrogate", "\xED\xA0\x80", 0xFFFD, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    // The trailing "z" makes a decoder that consumed too many bytes fail the advance check.
    const std::string text = c.bytes + "z";  // decoding stops before what follows
    std::size_t pos = 0;
    // A malformed sequence gives U+FFFD and advances exactly one byte, so the next call resumes at
    // the byte that follows.
    EXPECT_EQ(DecodeUtf8(text, pos), c.expected) << c.what;
    EXPECT_EQ(pos, c.advance) << c.what;
  }
}

TEST(Utf8, EncodesWhatItDecodesAtEveryLengthBoundary) {
  // For each encoded length from 1 to 4, the first and last code point of that length.
  for (char32_t u : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    AppendUtf8(bytes, u);
    // The expected length comes from the same bounds: below 0x80 one byte, below 0x800 two, below
    // 0x10000 three, else four.
    EXPECT_EQ(bytes.size(), u < 0x80 ? 1u : u < 0x800 ? 2u : u < 0x10000 ? 3u : 4u) << static_cast<unsigned>(u);
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(bytes, pos), u);
    EXPECT_EQ(pos, bytes.size());
  }
}

TEST(Utf8, MalformedLocaleSeparatorFallsBack) {
  // An overlong "," is not a comma: the decimal separator keeps its fallback ".".
  TLocaleFacts f;
  f.numericIsC = false;
  // Strings moved in: GCC 12 at -O3 warns falsely (maybe-uninitialized) on these literals assigned.
  f.decimalPoint = std::string("\xC0\xAC");
  f.thousandsSep = std::string("\xC2\xA0");  // a well-formed no-break space maps to the ANSI one
  const TFormatSettings s = FormatSettingsFromLocale(f);
  EXPECT_EQ(s.DecimalSeparator, '.');
  EXPECT_EQ(s.ThousandSeparator, '\xA0');
}
