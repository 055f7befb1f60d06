/*
 * Exercises TDateTime, a day count from 1899-12-30 with the time of day as its fraction, through
 * encoding, decoding, formatting and parsing. Each test walks a table of cases and streams the
 * case value into the failure message. Ru() supplies day-first, 24-hour settings and
 * UsFormatSettings() month-first, AM/PM ones, so the format and parse paths run under both.
 * ConvertErrorText results are compared with the message each failing call should raise.
 */
#include "platform/core/date_time.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/core/exceptions.h"
#include "tests/support/format_test_support.h"

namespace {

// Russian-Windows-like: "02.01.2003 13:05:07".
TFormatSettings Ru() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.DateSeparator = '.';
  s.ShortDateFormat = "dd.mm.yyyy";
  s.LongDateFormat = "d mmmm yyyy";
  s.ShortTimeFormat = "h:nn";
  s.LongTimeFormat = "h:nn:ss";
  s.TimeAMString = "";
  s.TimePMString = "";
  return s;
}

// This is 37623 days after day 0. DayOfWeek numbers Sunday as 1, so this Thursday is 5.
const TDateTime kJan2 = 37623;  // 2003-01-02, a Thursday

TEST(DateTime, EncodeAndDecode) {
  struct Case { int y, m, d; TDateTime value; };
  // -1 is the day before day 0. The two ends, 0001-01-01 and 9999-12-31, bound the range, and
  // 2000-02-29 is the leap day of a year divisible by 400.
  const Case cases[] = {{1899, 12, 30, 0}, {2003, 1, 2, kJan2}, {1899, 12, 29, -1},
                        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {2000, 2, 29, 36585}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value);
    int y, m, d;
    DecodeDate(c.value, y, m, d);
    // Packing the parts into one number, e.g. 2003-01-02 as 20030102, lets one comparison report
    // year, month and day together.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.value;
  }
  // Sunday is 1 and Saturday 7. Day 0 was a Saturday and day -1 a Friday, so negative values count
  // weekdays backwards.
  EXPECT_EQ(DayOfWeek(kJan2), 5);
  EXPECT_EQ(DayOfWeek(0), 7);
  EXPECT_EQ(DayOfWeek(-1), 6);

  // Each is rejected: 2003 is not a leap year, 1900 is a century not divisible by 400, years run 1
  // to 9999, months run 1 to 12, and April has 30 days.
  for (auto bad : {std::array{2003, 2, 29}, std::array{1900, 2, 29}, std::array{0, 1, 1},
                   std::array{10000, 1, 1}, std::array{2003, 13, 1}, std::array{2003, 4, 31}}) {
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(bad[0], bad[1], bad[2], v)) << bad[0] << "-" << bad[1] << "-" << bad[2];
  }
  // The throwing forms raise a conversion error with a fixed text. Hour 24 and minute 60 are one
  // past their ranges.
  EXPECT_EQ(ConvertErrorText([] { EncodeDate(2003, 2, 29); }), "Invalid argument to date encode");
  EXPECT_EQ(ConvertErrorText([] { EncodeTime(24, 0, 0, 0); }), "Invalid argument to time encode");
  EXPECT_EQ(ConvertErrorText([] { EncodeTime(0, 60, 0, 0); }), "Invalid argument to time encode");
}

TEST(DateTime, TimeDecodesFromTheNearestMillisecond) {
  struct Case { TDateTime value; int h, n, s, ms; int day; };
  // Fields are hour, minute, second, millisecond and the day of the month from DecodeDate.
  // 0.99999999999 days is 86399999.999 ms, which rounds to a whole day, so both parts move to
  // 1899-12-31 0:00.
  const Case cases[] = {
      {0.5, 12, 0, 0, 0, 30},
      {EncodeTime(13, 5, 7, 123), 13, 5, 7, 123, 30},
      {EncodeTime(23, 59, 59, 999), 23, 59, 59, 999, 30},
      {0.99999999999, 0, 0, 0, 0, 31},  // rounds into the next day, date and time alike
      {-1.25, 6, 0, 0, 0, 29},           // before day 0: the day back, the fraction's time
      {-0.5, 12, 0, 0, 0, 30},
  };
  for (const Case& c : cases) {
    int h, n, s, ms, y, m, d;
    DecodeTime(c.value, h, n, s, ms);
    DecodeDate(c.value, y, m, d);
    EXPECT_EQ((std::array{h, n, s, ms, d}), (std::array{c.h, c.n, c.s, c.ms, c.day})) << c.value;
  }
  // For a negative day the time runs away from zero: day -1 at 6:00 composes to -1.25, not -0.75,
  // matching how -1.25 decodes above.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(kJan2, 0.25), kJan2 + 0.25);
}

TEST(FormatDateTime, Letters) {
  // The 45 ms show how z pads: "z" gives 45 and "zzz" gives 045.
  const TDateTime t = kJan2 + EncodeTime(13, 5, 7, 45);
  struct Case { const char* format; const char* text; };
  const Case cases[] = {
      {"dd.mm.yyyy hh:nn:ss", "02.01.2003 13:05:07"},
      {"d/m/yy", "2/1/03"},
      {"ddd dddd mmm mmmm", "Thu Thursday Jan January"},
      {"h:mm", "13:05"},                  // m right after h: minutes
      {"hh:mm dd/mm", "13:05 02/01"},
      {"h:nn am/pm", "1:05 pm"},
      {"h:nn A/P", "1:05 P"},
      {"h:nn AMPM", "1:05 PM"},
      {"s.z s.zzz", "7.45 7.045"},
      {"\"day\" d 'of' mmmm", "day 2 of January"},
      {"ddddd", "1/2/2003"},
      {"dddddd", "Thursday, January 2, 2003"},
      {"t", "1:05 PM"},
      {"tt", "1:05:07 PM"},
      {"", "1/2/2003 1:05:07 PM"},
  };
  // With US settings, "ddddd" expands to the short date and "dddddd" to the long date. "t" and
  // "tt" give the short and long time, and an empty format gives the short date followed by the
  // long time.
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, t, UsFormatSettings()), c.text) << c.format;
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", 0, UsFormatSettings()), "30.12.1899 00:00:00");
  // On the 12-hour clock midnight reads 12, not 0.
  EXPECT_EQ(FormatDateTime("h AMPM", 0, UsFormatSettings()), "12 AM");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25, UsFormatSettings()), "1899-12-29 06:00");
  // A '/' in the format prints as the settings' DateSeparator, so Ru gives dots.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", kJan2, Ru()), "02.01.2003");
  EXPECT_EQ(FormatDateTime("hh:nn", 0.75, Ru()), "18:00");
}

TEST(FormatDateTime, DateTimeToStrShowsTheTimeOnlyWhenThereIsOne) {
  struct Case { TDateTime value; const char* us; const char* ru; };
  const Case cases[] = {
      {0, "12/30/1899", "30.12.1899"},
      {0.5, "12/30/1899 12:00:00 PM", "30.12.1899 12:00:00"},
      {kJan2, "1/2/2003", "02.01.2003"},
      {kJan2 + EncodeTime(13, 5, 7, 0), "1/2/2003 1:05:07 PM", "02.01.2003 13:05:07"},
      {kJan2 + EncodeTime(0, 0, 0, 500), "1/2/2003", "02.01.2003"},  // milliseconds alone: no time
      {-1.25, "12/29/1899 6:00:00 AM", "29.12.1899 6:00:00"},
  };
  // The time is appended only when hours, minutes or seconds are nonzero, so 500 ms alone leaves
  // just the date. Ru's empty AM/PM strings leave the 24-hour time with no suffix.
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToStr(c.value, UsFormatSettings()), c.us) << c.value;
    EXPECT_EQ(DateTimeToStr(c.value, Ru()), c.ru) << c.value;
  }
  // DateToStr drops the fraction, and TimeToStr drops the day part.
  EXPECT_EQ(DateToStr(kJan2 + 0.5, Ru()), "02.01.2003");
  EXPECT_EQ(TimeToStr(0.5, UsFormatSettings()), "12:00:00 PM");
  EXPECT_EQ(TimeToStr(kJan2 + EncodeTime(9, 5, 0, 0), Ru()), "9:05:00");
}

TEST(StrToDateTime, RoundTripRestoresTheValueToTheSecond) {
  // Every value is in whole seconds, since DateTimeToStr prints no milliseconds. The list includes
  // the negative -1.25 and both ends of the date range.
  const TDateTime values[] = {0, 0.5, kJan2, kJan2 + EncodeTime(13, 5, 7, 0), kJan2 + EncodeTime(0, 0, 1, 0),
                              -1.25, EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0)};
  for (const TFormatSettings& fs : {UsFormatSettings(), Ru()}) {
    for (TDateTime v : values) {
      const AnsiString text = DateTimeToStr(v, fs);
      // The doubles must compare exactly, so the parsed day and time have to compose to the very
      // value encoded.
      EXPECT_EQ(StrToDateTime(text, fs), v) << text;
    }
  }
}

TEST(StrToDateTime, Forms) {
  const TFormatSettings ru = Ru();
  const TDateTime at1305 = kJan2 + EncodeTime(13, 5, 0, 0);
  // Single-digit fields, blanks around fields and separators, a trailing separator and a two-digit
  // year all parse to the same day.
  EXPECT_EQ(StrToDate("2.1.2003", ru), kJan2);
  EXPECT_EQ(StrToDate(" 02 . 01 . 2003 ", ru), kJan2);
  EXPECT_EQ(StrToDate("02.01.2003.", ru), kJan2);
  EXPECT_EQ(StrToDate("02.01.03", ru), kJan2);  // two digits: the century window
  EXPECT_EQ(StrToDate("1/2/2003", UsFormatSettings()), kJan2);
  EXPECT_EQ(StrToDate("2003-01-02", ru), kJan2);  // ISO whatever the settings
  // A time may follow the date after a blank, in either the settings' form or ISO form, and ISO
  // also accepts 'T' as the divider.
  EXPECT_EQ(StrToDateTime("02.01.2003 13:05", ru), at1305);
  EXPECT_EQ(StrToDateTime("2003-01-02 13:05", ru), at1305);
  EXPECT_EQ(StrToDateTime("2003-01-02T13:05:00", UsFormatSettings()), at1305);
  EXPECT_EQ(StrToDateTime("1/2/2003 1:05 pm", UsFormatSettings()), at1305);
  EXPECT_EQ(StrToDateTime("13:05", ru), EncodeTime(13, 5, 0, 0));  // a time alone: day 0
  // 12 AM is hour 0 and 12 PM is hour 12, and the marker may come before the time.
  EXPECT_EQ(StrToTime("12:30 AM", UsFormatSettings()), EncodeTime(0, 30, 0, 0));
  EXPECT_EQ(StrToTime("PM 12:30", UsFormatSettings()), EncodeTime(12, 30, 0, 0));
  // The fraction of a second uses Ru's decimal comma, so ",5" is 500 ms. A bare number is taken as
  // the hour.
  EXPECT_EQ(StrToTime("13:05:07,5", ru), EncodeTime(13, 5, 7, 500));
  EXPECT_EQ(StrToTime("7", ru), EncodeTime(7, 0, 0, 0));

  // Rejected: empty text, a day past the month's end, '-' outside the year-first ISO form,
  // trailing junk, and a date followed by a time, which StrToDate does not take.
  for (const char* bad : {"", "31.02.2003", "02-01-2003", "02.01.2003 x", "2.1.2003 13:05", "abc"}) {
    TDateTime v;
    EXPECT_FALSE(TryStrToDate(bad, v, ru)) << bad;
  }
  // Rejected: hour 24, an hour of 13 or 0 with a marker, minute 60, a separator with nothing after
  // it, and trailing junk.
  for (const char* bad : {"", "24:00", "13:05 PM", "0:30 AM", "12:60", "12:", "12:30:00 x"}) {
    TDateTime v;
    EXPECT_FALSE(TryStrToTime(bad, v, UsFormatSettings())) << bad;
  }
  // Each parser names its own kind in the message (date, time, or date and time) and quotes the
  // input.
  EXPECT_EQ(ConvertErrorText([] { StrToDate("31.02.2003", Ru()); }), "'31.02.2003' is not a valid date");
  EXPECT_EQ(ConvertErrorText([] { StrToTime("25:00", Ru()); }), "'25:00' is not a valid time");
  EXPECT_EQ(ConvertErrorText([] { StrToDateTime(Utf8ToAnsi("вчера"), Ru()); }),
            "'вчера' is not a valid date and time");
  // A bad time part fails the whole StrToDateTime call.
  EXPECT_EQ(ConvertErrorText([] { StrToDateTime("02.01.2003 25:00", Ru()); }),
            "'02.01.2003 25:00' is not a valid date and time");
}

}  // namespace
