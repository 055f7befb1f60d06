#pragma once
// Dates and times as the data layer holds them (TDateTime), their encoding and decoding, the
// FormatDateTime pattern letters, and the parsing of the texts that DateTimeToStr, DateToStr
// and TimeToStr write. Text is AnsiString (CP1251); error messages are UTF-8.

#include <string_view>

#include "platform/core/ansi_string.h"
#include "platform/core/format_settings.h"

// The OLE Automation date: whole days since 1899-12-30 (day 0), the time of day as the
// fraction. Before day 0 the integer part counts the days back and the fraction's absolute
// value is still the time: -1.25 is 1899-12-29 06:00.
using TDateTime = double;

inline constexpr double kMSecsPerDay = 86400000.0;

// Year 1..9999, month 1..12, day 1..days of that month (proleptic Gregorian calendar).
// EncodeDate raises EConvertError "Invalid argument to date encode" on anything else.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
// Hour 0..23, minute and second 0..59, millisecond 0..999; the fraction of a day.
// EncodeTime raises EConvertError "Invalid argument to time encode" on anything else.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// A date (whole days) with a time of day (0 <= time < 1): added on or after day 0,
// subtracted before it, so that the fraction's absolute value stays the time.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The value is first rounded to the nearest millisecond (0.5 is 12:00:00.000 exactly,
// 0.99999999999 is the next day's 00:00:00.000); date and time come from that same instant.
// Dates outside years 1..9999 (and NaN) decode as 0/0/0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);

// The pattern letters (letter case does not matter except inside am/pm and a/p):
//   c       ShortDateFormat, then " " and LongTimeFormat unless hour, minute and second are 0
//   d dd    day; ddd dddd short and long day name; ddddd ShortDateFormat; dddddd LongDateFormat
//   m mm    month (minutes when right after an h or hh field); mmm mmmm month names
//   yy yyyy year in two or four digits
//   h hh    hour (12-hour when an am/pm field follows before the next h); n nn minute;
//   s ss    second; z zzz millisecond
//   t tt    ShortTimeFormat, LongTimeFormat
//   am/pm a/p  "am"/"pm" or "a"/"p" in the letter case written; ampm TimeAMString/TimePMString
//   /  DateSeparator;  :  TimeSeparator;  "..." '...' literal text; anything else is copied.
// An empty format is "c".
AnsiString FormatDateTime(std::string_view format, TDateTime value,
                          const TFormatSettings& fs = FormatSettings());
// "c"; ShortDateFormat; LongTimeFormat.
AnsiString DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
AnsiString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
AnsiString TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());

// Reading dates and times, blanks allowed around the parts:
//   date: two or three numbers separated by DateSeparator in the order of ShortDateFormat
//         (day, month, year as its first letter among d, m, y decides); without a year the
//         current year; a year of one or two digits lands in the TwoDigitYearCenturyWindow;
//         also ISO "yyyy-mm-dd".
//   time: hour[:minute[:second[<decimal separator>fraction]]] with TimeSeparator, AM/PM
//         (TimeAMString/TimePMString or "AM"/"PM", any letter case) before or after it.
//   date and time: a date, optionally followed by a time (ISO: "yyyy-mm-dd hh:nn[:ss]" or
//         with "T"), or a time alone (on day 0).
// Failures raise EConvertError "'<text>' is not a valid date" / "... valid time" /
// "... valid date and time".
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDate(std::string_view text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToTime(std::string_view text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs = FormatSettings());
