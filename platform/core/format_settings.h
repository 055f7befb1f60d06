#pragma once
// The locale's conventions for showing numbers, currency, dates and times (TFormatSettings),
// the process-wide settings every conversion uses by default, and how they are derived from
// what the C library tells about a locale (TLocaleFacts). Number formatting (number_format.h)
// and date formatting (date_time.h) both work under these settings.
//
// All text is AnsiString (CP1251 bytes).

#include <array>
#include <string>

#include "platform/core/ansi_string.h"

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
