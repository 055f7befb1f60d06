// Jet 4 text to ANSI (plain and compressed UCS-2), and the text of non-text values.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/jet/jet_text.h"
#include "platform/jet/jet_value_text.h"

namespace {

std::string Decode(const std::vector<std::uint8_t>& stored) {
  std::string out(stored.size(), '\0');
  out.resize(DecodeJetText(stored.data(), stored.size(), out.data()));
  return AnsiToUtf8(out);
}

TEST(JetText, StoredFormsToAnsi) {
  struct Case {
    std::vector<std::uint8_t> stored;
    const char* text;  // UTF-8 of the ANSI result
  };
  const Case cases[] = {
      {{}, ""},
      {{0x18, 0x04, 0x32, 0x04, 0x30, 0x04, 0x3D, 0x04}, "Иван"},           // UCS-2
      {{0x01, 0x04, 0x51, 0x04}, "Ёё"},
      {{0xFF, 0xFE, 'a', 'b'}, "ab"},                                       // compressed, one byte each
      {{0xFF, 0xFE, 'a', 0x00, 0x10, 0x04, 0x11, 0x04, 0x00, 'c'}, "aАБc"},  // runs switch at each 00
      {{0xFF, 0xFE, 0x00, 0x10, 0x04}, "А"},                                // starts with a two-byte run
      {{0xFF, 0xFE}, ""},
      {{0xFF, 0xFE, 0xA0, 0xAB, 0xBB}, "\u00A0«»"},                         // Latin-1 that CP1251 has
      {{0x16, 0x21, 0xAC, 0x20}, "№€"},
      {{0x2D, 0x4E, 0xE9, 0x00}, "??"},                                     // 中 and é: not in CP1251
      {{0x3D, 0xD8, 0x00, 0xDE, 'x', 0x00}, "?x"},                          // a surrogate pair: one "?"
      {{0x00, 0xDC, 'x', 0x00}, "?x"},                                      // a lone surrogate
      {{'a', 0x00, 'b'}, "a?"},                                             // an odd last byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.stored), c.text);
  }
}

TEST(JetText, ValueTexts) {
  EXPECT_EQ(JetIntegerText(-1234), "-1234");
  EXPECT_EQ(JetScaledText(12345678, 4), "1234.5678");
  EXPECT_EQ(JetScaledText(100000, 4), "10");
  EXPECT_EQ(JetScaledText(-5, 4), "-0.0005");
  EXPECT_EQ(JetScaledText(0, 4), "0");
  EXPECT_EQ(JetScaledText(std::numeric_limits<std::int64_t>::min(), 4), "-922337203685477.5808");
  EXPECT_EQ(JetScaledText(std::numeric_limits<std::int64_t>::max(), 4), "922337203685477.5807");
  EXPECT_EQ(JetFloatText(0.1f), "0.1");
  EXPECT_EQ(JetDoubleText(0.1), "0.1");
  EXPECT_EQ(JetDoubleText(-1e300), "-1e+300");
  EXPECT_EQ(JetDoubleText(-0.0), "-0");
  EXPECT_EQ(JetDateTimeText(0), "30.12.1899");
  EXPECT_EQ(JetDateTimeText(2.5), "01.01.1900 12:00:00");
  EXPECT_EQ(JetDateTimeText(-1.25), "29.12.1899 6:00:00");  // the fraction counts from midnight
  EXPECT_EQ(JetDateTimeText(45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0), "29.02.2024 13:45:30");
  EXPECT_EQ(JetDateTimeText(0.99999999999), "31.12.1899");  // rounds to the next midnight
  EXPECT_EQ(JetBooleanText(true), "True");
  EXPECT_EQ(JetBooleanText(false), "False");
}

}  // namespace
