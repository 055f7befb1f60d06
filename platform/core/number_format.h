#pragma once
// Text conversions of numbers as the data layer shows and reads them: the locale's separators
// and currency format (TFormatSettings), the real formats of FloatToStrF (general, exponent,
// fixed, number, currency), the FormatFloat pattern language, exact Currency conversions, and
// the parsing of integers, reals and currency values with their conversion errors.
//
// All text is AnsiString (CP1251 bytes). Error messages are UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/ansi_string.h"
#include "platform/core/currency.h"

// The locale's number, currency, date and time conventions. The defaults are those of
// US-English Windows. A separator byte of 0 means "none" (for ThousandSeparator: no grouping).
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  AnsiString CurrencyString = "$";
  // Positive amounts: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  int CurrencyFormat = 0;
  // Negative amounts, the 16 Windows forms: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)",
  // 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1",
  // 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  int NegCurrFormat = 0;
  int CurrencyDecimals = 2;

  char DateSeparator = '/';
  char TimeSeparator = ':';
  // Date and time patterns in FormatDateTime's letters ("/" and ":" stand for the separators).
  AnsiString ShortDateFormat = "m/d/yyyy";
  AnsiString LongDateFormat = "dddd, mmmm d, yyyy";
  AnsiString ShortTimeFormat = "h:mm AMPM";
  AnsiString LongTimeFormat = "h:mm:ss AMPM";
  AnsiString TimeAMString = "AM";
  AnsiString TimePMString = "PM";
  // Names for mmm/mmmm (January first) and ddd/dddd (Sunday first).
  std::array<AnsiString, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<AnsiString, 12> LongMonthNames{"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
  std::array<AnsiString, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<AnsiString, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
  // A two-digit year read by StrToDate lands in the hundred years that start this many years
  // before the current year (0: in the current century).
  int TwoDigitYearCenturyWindow = 50;

  // The settings of the C library's current locale (setlocale), see TLocaleFacts. Categories
  // that are "C" or "POSIX" keep the defaults above.
  static TFormatSettings FromProcessLocale();
};

// What the C library tells about a locale, in its own terms (UTF-8 text when the locale's
// code set is UTF-8), gathered by FromProcessLocale and mapped by FormatSettingsFromLocale.
// Empty or absent parts keep the defaults.
struct TLocaleFacts {
  bool numericIsC = true;   // LC_NUMERIC is "C"/"POSIX"
  bool monetaryIsC = true;  // LC_MONETARY is "C"/"POSIX"
  bool timeIsC = true;      // LC_TIME is "C"/"POSIX"
  bool utf8 = true;         // the texts below are UTF-8 (else taken as CP1251 bytes)
  std::string decimalPoint, thousandsSep;                    // localeconv()
  std::string currencySymbol, intCurrSymbol;                 // localeconv()
  int pCsPrecedes = 127, pSepBySpace = 127;                  // CHAR_MAX: unknown
  int nCsPrecedes = 127, nSepBySpace = 127, nSignPosn = 127;
  int fracDigits = 127;
  std::string dFmt, tFmt, tFmtAmPm, dTFmt;                   // nl_langinfo strftime formats
  std::string am, pm;
  std::array<std::string, 12> mon, abMon;
  std::array<std::string, 7> day, abDay;                     // Sunday first
};
TFormatSettings FormatSettingsFromLocale(const TLocaleFacts& facts);

// The process-wide settings: the defaults until the program (or a test) assigns others.
TFormatSettings& FormatSettings();

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// A real number as text.
//   ffGeneral:  the shorter of fixed and scientific with at most `precision` significant digits,
//               trailing zeros removed; fixed while the integer digits are at most `precision`
//               and the value is at least 0.00001, else "1.5E20" / "1E-10" with at least
//               `digits` (0..4) exponent digits.
//   ffExponent: "-d.ddddE+dddd": `precision` digits in all, a signed exponent of at least
//               `digits` (0..4) digits.
//   ffFixed:    "-ddd.dd" with `digits` (0..18) decimals; ffNumber adds thousand separators;
//               ffCurrency adds them and the currency symbol in the settings' forms. When the
//               integer digits exceed `precision` these three fall back to ffGeneral.
// `precision` is 1..18 (more counts as 18). Decimal rounding is half away from zero. NaN gives
// "NAN", infinities "INF" and "-INF". A value that rounds to zero, -0.0 included, has no sign.
AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& fs = FormatSettings());
// ffGeneral with 15 significant digits.
AnsiString FloatToStr(long double value, const TFormatSettings& fs = FormatSettings());

// The pattern language of display formats: up to three sections "positive;negative;zero".
// "0" digit placeholder, "#" optional digit, the first "." the decimal point, "," anywhere
// asks for thousand separators, "E+" "E-" "e+" "e-" scientific with the following "0"s (up
// to 4) the minimum exponent digits, text in "..." or '...' copied as it stands, any other
// character copied. An empty negative or zero section uses the positive one (a negative value
// then gets a leading "-"); the zero section serves values that round to zero. An empty
// pattern, or a value with more than 18 integer digits under a non-scientific pattern, gives
// FloatToStrF(value, ffGeneral, 15, 0).
AnsiString FormatFloat(std::string_view pattern, long double value,
                       const TFormatSettings& fs = FormatSettings());
// The same language over a Currency value, exact: the digits come from the scaled integer.
AnsiString FormatCurr(std::string_view pattern, Currency value,
                      const TFormatSettings& fs = FormatSettings());
// FloatToStrF's formats over a Currency value, exact, with 19 digits of precision.
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits,
                      const TFormatSettings& fs = FormatSettings());
// General format, every digit: "922337203685477.5807", "1.5", "-3".
AnsiString CurrToStr(Currency value, const TFormatSettings& fs = FormatSettings());

AnsiString IntToStr(std::int64_t value);

// Integers: optional leading blanks, an optional sign, decimal digits, or hexadecimal after
// "$" or "0x"; nothing may follow. Failure, out of range included, raises EConvertError
// "'<text>' is not a valid integer value". Hexadecimal takes the full unsigned width of the
// type (StrToInt("$FFFFFFFF") is -1), as the class library's reader does.
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, std::int32_t& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

// Reals: optional blanks, an optional sign, digits with at most one decimal separator (at
// least one digit), an optional exponent "E[+|-]digits", optional blanks. The decimal
// separator is the settings' one and also ".", so that text copied from a grid under one
// locale reads under another; thousand separators are not accepted. Failure, overflow
// included, raises EConvertError "'<text>' is not a valid floating point value".
long double StrToFloat(std::string_view text, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(std::string_view text, long double& value,
                   const TFormatSettings& fs = FormatSettings());
// The same syntax read exactly into ten-thousandths, rounded at the fifth decimal half to even
// (as Currency::FromDouble); outside the Currency range it fails like StrToFloat.
Currency StrToCurr(std::string_view text, const TFormatSettings& fs = FormatSettings());
bool TryStrToCurr(std::string_view text, Currency& value,
                  const TFormatSettings& fs = FormatSettings());
