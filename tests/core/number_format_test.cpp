/*
 * Checks number-to-text and text-to-number conversions against exact strings. It covers
 * FloatToStrF in its general, fixed, number, exponent and currency formats, FormatFloat patterns,
 * the fixed-point Currency type, and the parsers for integers, reals and currency. Most cases run
 * under both UsFormatSettings() and Ru(), which differ in separators and currency placement. The
 * last tests build TFormatSettings from TLocaleFacts and check how each locale fact maps onto a
 * settings field.
 */
#include "platform/core/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/exceptions.h"
#include "tests/support/format_test_support.h"

namespace {

// Russian-Windows-like settings: decimal comma, no-break space groups, "1 р." / "-1 р.".
TFormatSettings Ru() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  // '\xA0' is one byte in the ANSI code page the settings use.
  s.ThousandSeparator = '\xA0';
  s.CurrencyString = Utf8ToAnsi("р.");
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  s.CurrencyDecimals = 2;
  return s;
}

TEST(FloatToStrF, GeneralFormatWithPrecision15And7) {
  // p15 and p7 are the expected texts at precision 15 and at precision 7.
  struct Case { long double value; const char* p15; const char* p7; };
  const Case cases[] = {
      {1.5, "1.5", "1.5"},
      {0.1, "0.1", "0.1"},
      {1e20, "1E20", "1E20"},
      {1.23456789012345678e-7L, "1.23456789012346E-7", "1.234568E-7"},
      {100, "100", "100"},
      {-0.0, "0", "0"},
      {123456789012345678.0L, "1.23456789012346E17", "1.234568E17"},
      {1.0 / 3.0, "0.333333333333333", "0.3333333"},
      {-2.5, "-2.5", "-2.5"},
      {12345678, "12345678", "1.234568E7"},     // integer digits above the precision
      {0.00001, "0.00001", "0.00001"},          // the smallest fixed value
      {0.000001, "1E-6", "1E-6"},
      {999999999999999.9, "1E15", "1E15"},      // rounding carries into a new digit
  };
  // Precision counts significant digits, so 1/3 keeps 15 or 7 of them. A value needing more
  // integer digits than the precision switches to exponent form, as 12345678 does at 7. Exponents
  // carry no '+' or padding, and -0.0 prints without a sign.
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffGeneral, 15, 0, UsFormatSettings()), c.p15)
        << static_cast<double>(c.value);
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffGeneral, 7, 0, UsFormatSettings()), c.p7)
        << static_cast<double>(c.value);
  }
  // The results match the general format at precision 15, written with the settings' decimal
  // separator.
  EXPECT_EQ(FloatToStr(1.5, Ru()), "1,5");
  EXPECT_EQ(FloatToStr(123456789012345678.0L, Ru()), "1,23456789012346E17");
  // Precision above 18 counts as 18, the digits of the 64-bit mantissa.
  EXPECT_EQ(FloatToStrF(0.1L, TFloatFormat::ffGeneral, 30, 0, UsFormatSettings()), "0.1");
}

TEST(FloatToStrF, SpecialValues) {
  const long double inf = std::numeric_limits<long double>::infinity();
  // NaN and the infinities give fixed words whatever the format, precision or digits.
  for (TFloatFormat f : {TFloatFormat::ffGeneral, TFloatFormat::ffFixed, TFloatFormat::ffCurrency}) {
    EXPECT_EQ(FloatToStrF(std::numeric_limits<long double>::quiet_NaN(), f, 15, 2, UsFormatSettings()), "NAN");
    EXPECT_EQ(FloatToStrF(inf, f, 15, 2, UsFormatSettings()), "INF");
    EXPECT_EQ(FloatToStrF(-inf, f, 15, 2, UsFormatSettings()), "-INF");
  }
  // FormatFloat prints the same word for NaN as FloatToStrF.
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<long double>::quiet_NaN(), UsFormatSettings()), "NAN");
}

TEST(FloatToStrF, FixedNumberAndExponentFormats) {
  struct Case { long double value; TFloatFormat format; int precision, digits; const char* us; const char* ru; };
  // For ffFixed and ffNumber, precision is the significant digits kept and digits the decimals
  // shown. For ffExponent, digits is the least number of exponent digits, so 3 and 0 give
  // "1.20E-4".
  const Case cases[] = {
      {1234567.891, TFloatFormat::ffFixed, 15, 2, "1234567.89", "1234567,89"},
      {1234567.891, TFloatFormat::ffNumber, 15, 2, "1,234,567.89", "1\xA0" "234\xA0" "567,89"},
      {0.125, TFloatFormat::ffFixed, 15, 2, "0.13", "0,13"},     // half away from zero
      {-0.125, TFloatFormat::ffFixed, 15, 2, "-0.13", "-0,13"},
      {-0.001, TFloatFormat::ffFixed, 15, 2, "0.00", "0,00"},    // rounds to zero: no sign
      {0.5, TFloatFormat::ffFixed, 15, 0, "1", "1"},
      {1234.5678, TFloatFormat::ffFixed, 4, 2, "1235.00", "1235,00"},  // precision first
      {1e20, TFloatFormat::ffFixed, 15, 2, "1E20", "1E20"},      // too many integer digits
      {1234.5, TFloatFormat::ffExponent, 4, 2, "1.235E+03", "1,235E+03"},
      {-0.00012, TFloatFormat::ffExponent, 3, 0, "-1.20E-4", "-1,20E-4"},
      {0, TFloatFormat::ffExponent, 4, 2, "0.000E+00", "0,000E+00"},
  };
  // 1234.5678 at precision 4 first rounds to 1235 and then gets two zero decimals. 0.125 is exact
  // in binary, so its half rounds away from zero.
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, UsFormatSettings()), c.us) << c.us;
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Ru()), c.ru) << c.us;
  }
}

TEST(FloatToStrF, CurrencyFormatFollowsTheSettings) {
  const TFormatSettings ru = Ru();
  const AnsiString rub = Utf8ToAnsi(" р.");
  // Ru puts a space and the currency string after the amount and the sign before the digits. A
  // value that rounds to zero loses its sign.
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2, ru), "1\xA0" "234,50" + rub);
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2, ru), "-1\xA0" "234,50" + rub);
  EXPECT_EQ(FloatToStrF(-0.001, TFloatFormat::ffCurrency, 15, 2, ru), "0,00" + rub);
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2, UsFormatSettings()), "$1,234.50");
  // The US negative form wraps the amount in parentheses. With 0 digits no decimal separator
  // appears.
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2, UsFormatSettings()), "($1,234.50)");
  EXPECT_EQ(FloatToStrF(7, TFloatFormat::ffCurrency, 15, 0, UsFormatSettings()), "$7");

  struct Form { int neg; const char* text; };
  // NegCurrFormat decides where the sign, the symbol and a space go. Each case formats -1.5 with
  // only that field changed.
  const Form forms[] = {{1, "-$1.50"}, {2, "$-1.50"}, {3, "$1.50-"}, {5, "-1.50$"}, {6, "1.50-$"},
                        {9, "-$ 1.50"}, {12, "$ -1.50"}, {13, "1.50- $"}, {15, "(1.50 $)"}};
  for (const Form& f : forms) {
    TFormatSettings s = UsFormatSettings();
    s.NegCurrFormat = f.neg;
    EXPECT_EQ(FloatToStrF(-1.5, TFloatFormat::ffCurrency, 15, 2, s), f.text) << f.neg;
  }
  // CurrencyFormat 0 to 3 puts the symbol before or after, then the same two with a space.
  const char* positive[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
  for (int i = 0; i < 4; ++i) {
    TFormatSettings s = UsFormatSettings();
    s.CurrencyFormat = i;
    EXPECT_EQ(FloatToStrF(1.5, TFloatFormat::ffCurrency, 15, 2, s), positive[i]);
  }
}

TEST(FormatFloat, Patterns) {
  const AnsiString total = Utf8ToAnsi("\"Итого: \"0");
  struct Case { const char* pattern; long double value; const char* us; };
  // Sections split by ';' are the positive, negative and zero forms. '0' forces a digit, '#'
  // prints one only when significant, a ',' anywhere in the integer part turns on grouping, and
  // quoted text is copied.
  const Case cases[] = {
      {"0.00", 1234.567, "1234.57"},
      {"0.00", -1234.567, "-1234.57"},
      {"0.00", 0, "0.00"},
      {"0.00", -0.001, "0.00"},
      {"0.00", 0.125, "0.13"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0.00", 0.5, "0.50"},
      {"#,##0", 999.5, "1,000"},
      {"0.00;(0.00);zero", 5, "5.00"},
      {"0.00;(0.00);zero", -5, "(5.00)"},
      {"0.00;(0.00);zero", 0, "zero"},
      {"0.00;(0.00);zero", -0.001, "zero"},   // rounds to zero: the zero section
      {"0.00;(0.00)", -0.001, "0.00"},        // no zero section: the positive one, unsigned
      {"0.00;;zero", -5, "-5.00"},            // empty negative section: positive with "-"
      {"0.###E+00", 12345, "1.235E+04"},
      {"0.###E+00", 0.00012, "1.2E-04"},
      {"0.###E+00", 1, "1E+00"},
      {"0.###E+00", -12345, "-1.235E+04"},
      {"0.###E+00", 0, "0E+00"},
      {"0.00E-0", 1234, "1.23E3"},
      {"0.00E-0", 0.0123, "1.23E-2"},
      {"#", 0, ""},
      {"#", 12.5, "13"},
      {"#", -2.5, "-3"},
      {"#.##", 0.5, ".5"},
      {"#.##", 1, "1"},
      {"00000", 42, "00042"},
      {"'x'0' y'", 7, "x7 y"},
      {"", 1.5, "1.5"},
      {"0", 1e20, "1E20"},                    // more than 18 integer digits: general
  };
  // Rounding to the pattern's decimals comes before the section is chosen, so -0.001 at two
  // decimals counts as zero. 999.5 rounds to 1000 and so gains a group. "E+" always prints the
  // exponent sign, "E-" prints only a minus, and the zeros after E set the least exponent digits.
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value, UsFormatSettings()), c.us)
        << c.pattern << " " << static_cast<double>(c.value);

  // A quoted literal may hold non-ASCII ANSI text, and 41.6 rounds to 42 under "0".
  EXPECT_EQ(FormatFloat(total, 41.6, UsFormatSettings()), Utf8ToAnsi("Итого: ") + "42");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, Ru()), "1\xA0" "234\xA0" "567,89");
  // -0.5 keeps its sign because it does not round to zero.
  EXPECT_EQ(FormatFloat("0.00", -0.5, Ru()), "-0,50");
}

TEST(Currency, ExactTextAtTheRangeEnds) {
  // FromScaled takes the raw count of ten-thousandths. So INT64_MAX is 922337203685477.5807 and
  // 15000 is 1.5.
  const Currency max = Currency::FromScaled(INT64_MAX);
  const Currency min = Currency::FromScaled(INT64_MIN);
  EXPECT_EQ(FormatCurr("#,##0.0000", max, UsFormatSettings()), "922,337,203,685,477.5807");
  EXPECT_EQ(FormatCurr("#,##0.0000", min, UsFormatSettings()), "-922,337,203,685,477.5808");
  // Dropping decimals rounds half away from zero: .5807 to two places is .58, and .5808 to three
  // places is .581.
  EXPECT_EQ(FormatCurr("0.00", max, UsFormatSettings()), "922337203685477.58");
  EXPECT_EQ(FormatCurr("0.000", min, UsFormatSettings()), "-922337203685477.581");
  EXPECT_EQ(FormatCurr("0.00", Currency::FromScaled(-50), UsFormatSettings()), "-0.01");  // -0.005: away from zero
  // -49 is -0.0049, which rounds to zero at two decimals and takes the zero section.
  EXPECT_EQ(FormatCurr("0.00;(0.00);nil", Currency::FromScaled(-49), UsFormatSettings()), "nil");
  EXPECT_EQ(FormatCurr("", Currency::FromScaled(15000), UsFormatSettings()), "1.5");
  // CurrToStr prints up to four decimals but drops trailing zeros, down to an integer such as -3
  // or 0.
  EXPECT_EQ(CurrToStr(max, UsFormatSettings()), "922337203685477.5807");
  EXPECT_EQ(CurrToStr(min, Ru()), "-922337203685477,5808");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-30000), UsFormatSettings()), "-3");
  EXPECT_EQ(CurrToStr(Currency{}, UsFormatSettings()), "0");
  EXPECT_EQ(CurrToStrF(max, TFloatFormat::ffCurrency, 2, UsFormatSettings()), "$922,337,203,685,477.58");
  EXPECT_EQ(CurrToStrF(min, TFloatFormat::ffCurrency, 4, Ru()),
            "-922\xA0" "337\xA0" "203\xA0" "685\xA0" "477,5808" + Utf8ToAnsi(" р."));
  // -5 is -0.0005, which at two decimals rounds to zero and loses its sign.
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(-5), TFloatFormat::ffFixed, 2, UsFormatSettings()), "0.00");
}

TEST(Currency, FromDoubleRoundsAndChecksTheRange) {
  // FromDouble scales by 10000 and rounds to the nearest unit: 12345.6 becomes 12346, and -12345.4
  // becomes -12345.
  EXPECT_EQ(Currency::FromDouble(1.23456).scaled, 12346);
  EXPECT_EQ(Currency::FromDouble(-1.23454).scaled, -12345);
  // Only the whole part times 10000 is stored, which is below INT64_MAX.
  EXPECT_EQ(Currency::FromDouble(922337203685477.0).scaled, 9223372036854770000);
  // The exact bottom of the range is accepted. The long double literal keeps all four decimals.
  EXPECT_EQ(Currency::FromDouble(-922337203685477.5808L).scaled, INT64_MIN);
  // Each value lies outside the range after scaling, 922337203685477.5808 by one unit. NaN is
  // handled the same way, raising EOverflow with a fixed message.
  for (long double bad : {1e15L, -1e15L, 922337203685477.5808L, std::numeric_limits<long double>::quiet_NaN()}) {
    try {
      Currency::FromDouble(bad);
      ADD_FAILURE() << "no overflow for " << static_cast<double>(bad);
    } catch (const EOverflow& e) {
      EXPECT_EQ(e.Message(), "Currency value out of range");
    }
  }
}

TEST(Parsing, IntegersAndTheirErrors) {
  // Leading blanks and a '+' are allowed, and the "$" and "0x" prefixes read hex.
  EXPECT_EQ(StrToInt("  42"), 42);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt("+2147483647"), INT32_MAX);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x10"), 16);
  // A hex value fills all 32 bits, so $FFFFFFFF is the bit pattern of -1.
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  std::int64_t v = 7;
  // One past INT64_MAX fails, and the output argument keeps its earlier 7.
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
  EXPECT_EQ(v, 7);
  // Rejected: empty or blank text, trailing blanks or letters, values one past the 32-bit range,
  // decimals, grouping, a bare "$" and a doubled sign.
  for (const char* bad : {"", " ", "42 ", "12a", "2147483648", "-2147483649", "1.0", "1,000", "$", "--1"}) {
    std::int32_t i;
    EXPECT_FALSE(TryStrToInt(bad, i)) << bad;
  }
  // The message quotes the input, even when it is empty.
  EXPECT_EQ(ConvertErrorText([] { StrToInt("12a"); }), "'12a' is not a valid integer value");
  EXPECT_EQ(ConvertErrorText([] { StrToInt("2147483648"); }), "'2147483648' is not a valid integer value");
  EXPECT_EQ(ConvertErrorText([] { StrToInt64(""); }), "'' is not a valid integer value");
  EXPECT_EQ(ConvertErrorText([] { StrToInt(Utf8ToAnsi("абв")); }), "'абв' is not a valid integer value");
}

TEST(Parsing, RealsAcceptBothDecimalSeparators) {
  struct Case { const char* text; long double value; };
  // Under Ru both ',' and '.' act as the decimal point. A missing integer or fraction part is
  // allowed, as are surrounding blanks, and an exponent that is too small gives 0 instead of
  // failing.
  const Case good[] = {{"1,5", 1.5L}, {"1.5", 1.5L}, {" -2.5e3 ", -2500.0L}, {"+.5", 0.5L},
                       {"7.", 7.0L}, {"1E-5000", 0.0L}, {"0", 0.0L}};
  for (const Case& c : good) {
    long double v = -1;
    EXPECT_TRUE(TryStrToFloat(c.text, v, Ru())) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // The parsed 0.1 must equal the 0.1L literal exactly.
  EXPECT_EQ(StrToFloat("0.1", UsFormatSettings()), 0.1L);  // correctly rounded in the 64-bit mantissa
  // Under US settings ',' is not a decimal point. Also rejected are a lone '.', grouping blanks,
  // an exponent without digits, a second point, an exponent that overflows, hex and the word INF.
  for (const char* bad : {"", ".", "1,5", "1 000", "1,000.5", "1e", "1e+", "1.5.", "e5", "1e5000", "0x10", "INF"}) {
    long double v;
    EXPECT_FALSE(TryStrToFloat(bad, v, UsFormatSettings())) << bad;
  }
  // Ru's thousands separator byte is not accepted inside a number either.
  EXPECT_FALSE([] { long double v; return TryStrToFloat("1\xA0" "000", v, Ru()); }());
  EXPECT_EQ(ConvertErrorText([] { StrToFloat("1,5", UsFormatSettings()); }),
            "'1,5' is not a valid floating point value");
}

TEST(Parsing, CurrencyIsExact) {
  struct Case { const char* text; std::int64_t scaled; };
  // scaled is the expected count of ten-thousandths. 12345e-8 is 1.2345 units, which gives 1.
  const Case good[] = {
      {"922337203685477.5807", INT64_MAX}, {"-922337203685477.5808", INT64_MIN},
      {"-922337203685477.58085", INT64_MIN},  // the half rounds to the even end of the range
      {"0.00005", 0}, {"0.00015", 2}, {"0.000051", 1}, {"-0.00025", -2},  // fifth decimal: half to even
      {"1,5", 15000}, {"1.5E3", 15000000}, {"12345e-8", 1}, {" 0 ", 0},
  };
  for (const Case& c : good) {
    Currency v;
    EXPECT_TRUE(TryStrToCurr(c.text, v, Ru())) << c.text;
    EXPECT_EQ(v.scaled, c.scaled) << c.text;
  }
  // .5808 is one unit above INT64_MAX, and .58086 rounds to .5809, one unit below INT64_MIN. 1e16
  // is past the range after scaling.
  for (const char* bad : {"922337203685477.5808", "-922337203685477.58086", "1e16", "abc", ""}) {
    Currency v;
    EXPECT_FALSE(TryStrToCurr(bad, v, Ru())) << bad;
  }
  // A failed currency parse reports the floating point message.
  EXPECT_EQ(ConvertErrorText([] { StrToCurr("1e16", UsFormatSettings()); }),
            "'1e16' is not a valid floating point value");
}

// ---- settings from the locale ---------------------------------------------------------------

TLocaleFacts RuFacts() {
  // What glibc 2.36 reports for ru_RU.UTF-8.
  TLocaleFacts f;
  // Every category is marked as not C, so each fact below is read instead of the defaults.
  f.numericIsC = f.monetaryIsC = f.timeIsC = false;
  f.decimalPoint = ",";
  // A narrow no-break space, which the mapping turns into the '\xA0' byte checked below.
  f.thousandsSep = "\u202F";
  // The settings below expect "р." for this symbol.
  f.currencySymbol = "\u20BD";
  f.intCurrSymbol = "RUB ";
  // Symbol after the number with a space and the sign in front: this maps to CurrencyFormat 3 and
  // NegCurrFormat 8.
  f.pCsPrecedes = 0;
  f.pSepBySpace = 1;
  f.nCsPrecedes = 0;
  f.nSepBySpace = 1;
  f.nSignPosn = 1;
  f.fracDigits = 2;
  // From "%d.%m.%Y", '.' becomes the DateSeparator and the day-first order is written with '/' in
  // ShortDateFormat.
  f.dFmt = "%d.%m.%Y";
  f.tFmt = "%T";
  // LongDateFormat comes from the date part of this date-time format.
  f.dTFmt = "%a %d %b %Y %T";
  // Only the first name of each list is set, and the rest keep their defaults.
  f.mon[0] = "января";
  f.abMon[0] = "янв";
  f.day[0] = "Воскресенье";
  f.abDay[0] = "Вс";
  return f;
}

TEST(LocaleSettings, RussianLocaleMapsToWindowsLikeSettings) {
  const TFormatSettings s = FormatSettingsFromLocale(RuFacts());
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, '\xA0');
  EXPECT_EQ(s.CurrencyString, Utf8ToAnsi("р."));
  EXPECT_EQ(s.CurrencyFormat, 3);
  EXPECT_EQ(s.NegCurrFormat, 8);
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");
  // The short time is the long time without the seconds.
  EXPECT_EQ(s.ShortTimeFormat, "hh:nn");
  EXPECT_EQ(s.LongDateFormat, "ddd dd mmm yyyy");
  EXPECT_EQ(s.LongMonthNames[0], Utf8ToAnsi("января"));
  EXPECT_EQ(s.ShortDayNames[0], Utf8ToAnsi("Вс"));
  EXPECT_EQ(s.LongMonthNames[1], "February");  // nothing reported: the default stays
  // Utf8ToAnsi turns U+00A0 into the same byte as ThousandSeparator, so the expected text matches
  // the ANSI output.
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, s.CurrencyDecimals, s),
            Utf8ToAnsi("-1\u00A0234,50 р."));
}

TEST(LocaleSettings, OtherLocaleForms) {
  TLocaleFacts us;  // en_US.UTF-8
  us.numericIsC = us.monetaryIsC = us.timeIsC = false;
  us.decimalPoint = ".";
  us.thousandsSep = ",";
  us.currencySymbol = "$";
  us.pCsPrecedes = 1;
  us.pSepBySpace = 0;
  us.nCsPrecedes = 1;
  us.nSepBySpace = 0;
  us.nSignPosn = 1;
  us.fracDigits = 2;
  us.dFmt = "%m/%d/%Y";
  // "%r" is resolved through tFmtAmPm, where "%p" becomes "AMPM".
  us.tFmt = "%r";
  us.tFmtAmPm = "%I:%M:%S %p";
  us.dTFmt = "%a %d %b %Y %r %Z";
  us.am = "AM";
  us.pm = "PM";
  TFormatSettings s = FormatSettingsFromLocale(us);
  // Symbol first with no space gives form 0. Sign position 1 with the symbol first gives "-$1.50",
  // form 1.
  EXPECT_EQ(s.CurrencyFormat, 0);
  EXPECT_EQ(s.NegCurrFormat, 1);
  EXPECT_EQ(s.ShortDateFormat, "mm/dd/yyyy");
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss AMPM");
  EXPECT_EQ(s.ShortTimeFormat, "hh:nn AMPM");
  EXPECT_EQ(s.LongDateFormat, "ddd dd mmm yyyy");

  TLocaleFacts de = us;  // de_DE-like: "1.234,50 €", ISO dates with a literal word
  de.decimalPoint = ",";
  de.thousandsSep = ".";
  de.currencySymbol = "\u20AC";
  de.pCsPrecedes = de.nCsPrecedes = 0;
  de.pSepBySpace = de.nSepBySpace = 1;
  // A year-first date takes '-' as its separator. In the time format "." becomes the TimeSeparator
  // and the trailing word is quoted as a literal.
  de.dFmt = "%Y-%m-%d";
  de.tFmt = "%H.%M Uhr";
  s = FormatSettingsFromLocale(de);
  EXPECT_EQ(s.ThousandSeparator, '.');
  EXPECT_EQ(s.CurrencyString, "\x88");  // the euro sign of CP1251
  // Symbol after the amount with a space gives form 3, as for Ru.
  EXPECT_EQ(s.CurrencyFormat, 3);
  EXPECT_EQ(s.DateSeparator, '-');
  EXPECT_EQ(s.ShortDateFormat, "yyyy/mm/dd");
  EXPECT_EQ(s.TimeSeparator, '.');
  EXPECT_EQ(s.LongTimeFormat, "hh:nn\" Uhr\"");

  TLocaleFacts none = us;  // no grouping, a currency symbol the code page cannot hold
  // An empty separator becomes '\0', which ffNumber treats as no grouping.
  none.thousandsSep = "";
  none.currencySymbol = "\u20B9";
  // When the symbol has no ANSI form, the international symbol is used without its trailing space.
  none.intCurrSymbol = "INR ";
  s = FormatSettingsFromLocale(none);
  EXPECT_EQ(s.ThousandSeparator, '\0');
  EXPECT_EQ(s.CurrencyString, "INR");
  EXPECT_EQ(FloatToStrF(1234567, TFloatFormat::ffNumber, 15, 0, s), "1234567");
}

TEST(LocaleSettings, CLocaleGivesTheDefaults) {
  // The string from std::setlocale may be overwritten by the next call, so it is copied before
  // switching to "C" and then used to restore the locale.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  // Under the C locale every category is C, so each field should equal the matching field of a
  // default-constructed TFormatSettings.
  const TFormatSettings s = TFormatSettings::FromProcessLocale();
  std::setlocale(LC_ALL, saved.c_str());
  const TFormatSettings d;
  EXPECT_EQ(s.DecimalSeparator, d.DecimalSeparator);
  EXPECT_EQ(s.ThousandSeparator, d.ThousandSeparator);
  EXPECT_EQ(s.CurrencyString, d.CurrencyString);
  EXPECT_EQ(s.ShortDateFormat, d.ShortDateFormat);
  EXPECT_EQ(s.LongTimeFormat, d.LongTimeFormat);
  EXPECT_EQ(s.LongMonthNames, d.LongMonthNames);
}

}  // namespace
