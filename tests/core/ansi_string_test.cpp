/*
 * Tests the CP1251 helpers behind AnsiString: conversion to and from UTF-8 and UTF-16, with '?'
 * for characters the code page lacks; case folding and Russian collation, where Ё is its own
 * letter after Е; UTF-8 validation; and sort keys whose byte order must agree with
 * AnsiCompareText.
 */
#include "platform/core/ansi_string.h"

#include <gtest/gtest.h>

TEST(AnsiString, CyrillicRoundTripsThroughCp1251) {
  const std::string utf8 = "Ёлкин Фёдор, ООО \"Ромашка_1\" 100% — ёж";
  AnsiString ansi = Utf8ToAnsi(utf8);
  // Ё is 0xA8, ё is 0xB8, the em dash is 0x97 in CP1251.
  EXPECT_EQ(static_cast<unsigned char>(ansi[0]), 0xA8);
  // Every character here is in CP1251 and takes one byte: 5+1+5+1+1+3+1+11+1+4+1+1+1+2 = 38.
  EXPECT_EQ(ansi.size(), 38u);
  EXPECT_EQ(AnsiToUtf8(ansi), utf8);
}

TEST(AnsiString, EveryDefinedByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;  // the one byte CP1251 leaves undefined
    AnsiString one(1, static_cast<char>(b));
    // Each defined byte's UTF-8 form maps back to that same byte, so the conversion is one-to-one
    // over these 255 bytes.
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << b;
  }
}

TEST(AnsiString, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("a\xE4\xB8\xAD" "b"), "a?b");             // a CJK character
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80"), "?");                 // beyond the BMP
  EXPECT_EQ(Utf8ToAnsi("x\xC3"), "x?");                            // cut sequence
  EXPECT_EQ(Utf16ToAnsi(u"Ж\U0001F600\xD800z"), Utf8ToAnsi("Ж??z"));  // pair, lone surrogate
}

TEST(AnsiString, Utf16ConversionGivesOneUnitPerByte) {
  // "Пётр 12" is 7 bytes and comes back as 7 UTF-16 units.
  std::u16string wide = AnsiToUtf16(Utf8ToAnsi("Пётр 12"));
  EXPECT_EQ(wide, u"Пётр 12");
}

TEST(AnsiString, CaseFoldingCoversLatinAndCyrillicWithYo) {
  EXPECT_EQ(AnsiToUtf8(AnsiUpperCase(Utf8ToAnsi("ёлка abc їґ"))), "ЁЛКА ABC ЇҐ");
  EXPECT_EQ(AnsiToUtf8(AnsiLowerCase(Utf8ToAnsi("ЁЛКА ABC"))), "ёлка abc");
  EXPECT_TRUE(AnsiSameText(Utf8ToAnsi("ИВАНЕНКО"), Utf8ToAnsi("иваненко")));
  // Case folding joins upper and lower case but never Е with Ё.
  EXPECT_FALSE(AnsiSameText(Utf8ToAnsi("Е"), Utf8ToAnsi("Ё")));
}

TEST(AnsiString, RussianOrderIgnoresCaseAndPutsYoAfterYe) {
  auto less = [](const char* a, const char* b) { return AnsiCompareText(Utf8ToAnsi(a), Utf8ToAnsi(b)) < 0; };
  EXPECT_TRUE(less("Ежов", "ёлкин"));
  EXPECT_TRUE(less("Ёлкин", "жуков"));
  EXPECT_TRUE(less("ив", "Ивашкин"));
  // Digits come before Latin, Latin before Cyrillic, and a leading blank before letters.
  EXPECT_TRUE(less("Smith", "абв"));
  EXPECT_TRUE(less("10", "Smith"));
  EXPECT_TRUE(less(" Мира", "Мира"));
  EXPECT_EQ(AnsiCompareText(Utf8ToAnsi("мира"), Utf8ToAnsi("МИРА")), 0);
}

TEST(AnsiString, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("Привет \xEF\xBF\xBD"));
  EXPECT_FALSE(IsValidUtf8("\xCF\xF0\xE8"));  // CP1251 "При"
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
}

TEST(AnsiString, SortKeysOrderAsAnsiCompareText) {
  std::vector<AnsiString> texts;
  for (const char* s : {"", "ив", "Ивашкин", "ИВАНЕНКО", "Ёлкин", "Ежов", "ёж", "Smith", "smith", "10", "1а", " Мира",
                        "Мира", "О'Брайен", "ООО \"Ромашка_1\"", "Яковлев", "щорса"}) {
    texts.push_back(Utf8ToAnsi(s));
  }
  for (const AnsiString& a : texts) {
    for (const AnsiString& b : texts) {
      std::string ka, kb;
      AppendAnsiSortKey(a, ka);
      AppendAnsiSortKey(b, kb);
      // std::string compares bytes as unsigned char, so this is plain byte order. Keys for "Smith"
      // and "smith" must be equal, because AnsiCompareText ignores case.
      int byKey = ka < kb ? -1 : (ka == kb ? 0 : 1);
      int collated = AnsiCompareText(a, b);
      EXPECT_EQ(byKey, collated < 0 ? -1 : (collated == 0 ? 0 : 1)) << AnsiToUtf8(a) << " / " << AnsiToUtf8(b);
    }
  }
}
