/*
 * Converts between TDateTime values, which are days since 1899-12-30 with the time of day as the
 * fraction, and calendar fields, formatted text and parsed text. Encoding builds the day number
 * with DaysFromCivil and adds the millisecond fraction. Decoding goes through Split, which rounds
 * to the millisecond and separates the day from the millisecond, then through CivilFromDays.
 * DateFormatter decodes the value once and then walks a pattern token by token, taking names and
 * separators from TFormatSettings. Parsing runs a Scanner over the text, first with the settings'
 * order and separators and then as ISO text, and succeeds only when nothing but blanks remains.
 */
#include "platform/core/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "platform/core/exceptions.h"

namespace {

// The day range below bounds what Split marks as a valid date.
constexpr std::int64_t kMSecsPerDayInt = 86400000;
constexpr std::int64_t kFirstDay = -693593;  // 0001-01-01
constexpr std::int64_t kLastDay = 2958465;   // 9999-12-31
constexpr std::int64_t kUnixEpochDay = 25569;  // 1970-01-01

// Days since 1899-12-30 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counts years from March, so the leap day is the last day of its year. 719468 is the day count
  // from 0000-03-01 to 1970-01-01, and adding kUnixEpochDay rebases it to 1899-12-30. For example,
  // 1900-01-01 gives y=1899, doy=306, era=4, yoe=299, doe=109513, and 584388+109513-719468+25569 =
  // 2.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kUnixEpochDay;
}

// The inverse of DaysFromCivil: the era, then the year of the era, the day of the year counted
// from March, and the month, shifted back to January-based months.
void CivilFromDays(std::int64_t day, int& year, int& month, int& dayOfMonth) {
  const std::int64_t z = day - kUnixEpochDay + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  dayOfMonth = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A value split into its day and the millisecond of that day, after rounding the whole value
// to the millisecond (halves to even). Before day 0 the day counts back and the millisecond
// is that of the fraction's absolute value.
struct Instant {
  bool dateValid = false;
  std::int64_t day = 0;  // days since 1899-12-30
  int msec = 0;          // 0 .. 86,399,999
};

Instant Split(TDateTime value) {
  Instant r;
  // Rounding the whole value first keeps a value a hair below midnight from showing as
  // 23:59:59.999. For example, 0.5 gives day 0 at 43,200,000 ms, and -1.25 gives day -1 at
  // 21,600,000 ms (06:00).
  const long double total = std::nearbyint(static_cast<long double>(value) * 86400000.0L);
  // 1e15 ms is about 11.5 million days, far beyond the valid range, so the int64 cast cannot
  // overflow; a rejected value leaves day 0, msec 0 and dateValid false.
  if (!(std::fabs(total) < 1e15L)) return r;  // NaN, infinities, far beyond year 9999
  const std::int64_t t = static_cast<std::int64_t>(total);
  const std::uint64_t magnitude = t < 0 ? static_cast<std::uint64_t>(-t) : static_cast<std::uint64_t>(t);
  r.day = static_cast<std::int64_t>(magnitude / kMSecsPerDayInt);
  if (t < 0) r.day = -r.day;
  r.msec = static_cast<int>(magnitude % kMSecsPerDayInt);
  // Time fields are kept even for a day outside the range.
  r.dateValid = r.day >= kFirstDay && r.day <= kLastDay;
  return r;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1..12 because it indexes kDays; TryEncodeDate checks the month before calling
  // this.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  date = static_cast<TDateTime>(DaysFromCivil(year, month, day));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // At most 86,399,999 ms, so the int arithmetic cannot overflow; 12:00:00.000 gives 43,200,000 /
  // 86,400,000 = 0.5.
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
  return t;
}

// Split reads a negative value's fraction by its absolute value, so a negative date has the time
// subtracted: date -1 with time 0.25 gives -1.25, which splits back to day -1 at 06:00.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const Instant i = Split(value);
  if (!i.dateValid) {
    year = month = day = 0;
    return;
  }
  CivilFromDays(i.day, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  const Instant i = Split(value);
  hour = i.msec / 3600000;
  min = i.msec / 60000 % 60;
  sec = i.msec / 1000 % 60;
  msec = i.msec % 1000;
}

int DayOfWeek(TDateTime value) {
  // Day 0, 1899-12-30, was a Saturday.
  const std::int64_t day = Split(value).day;
  // Maps Sunday to 1 and Saturday to 7; the second modulo keeps negative days in range. Day 0
  // gives 7, and day -1 gives (5+7)%7+1 = 6, a Friday. An invalid value splits to day 0 and so
  // gives 7.
  return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

// ---- formatting --------------------------------------------------------------------------

namespace {

bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view what) {
  // pos must not exceed s.size(), because the subtraction is unsigned; what must be upper case,
  // since only s is folded.
  if (s.size() - pos < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k) {
    char c = s[pos + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != what[k]) return false;
  }
  return true;
}

class DateFormatter {
 public:
  // When the date is invalid, the date fields stay 0: dayOfWeek_ 0 makes DayName write nothing,
  // and month_ 0 skips the month names.
  DateFormatter(TDateTime value, const TFormatSettings& fs) : fs_(fs) {
    const Instant i = Split(value);
    if (i.dateValid) {
      CivilFromDays(i.day, year_, month_, day_);
      dayOfWeek_ = DayOfWeek(value);
    }
    hour_ = i.msec / 3600000;
    min_ = i.msec / 60000 % 60;
    sec_ = i.msec / 1000 % 60;
    msec_ = i.msec % 1000;
  }

  // Formats one pattern; patterns named by letters (c, ddddd, t...) nest one level deep.
  void Append(std::string_view fmt) {
    // The top call runs at level 1 and one nested named pattern at level 2; anything deeper writes
    // nothing, so a settings format that names itself cannot recurse without end.
    if (level_ >= 2) return;
    ++level_;
    char lastToken = ' ';
    size_t i = 0;
    while (i < fmt.size()) {
      const char starter = fmt[i++];
      char token = starter >= 'a' && starter <= 'z' ? static_cast<char>(starter - 32) : starter;
      if (token >= 'A' && token <= 'Z') {
        // An m right after an hour letter means minutes, as in "hh:mm"; lastToken changes only on
        // letters, so the ':' between does not break the link.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // The length of the run of the starting character.
      auto count = [&] {
        int n = 1;
        while (i < fmt.size() && fmt[i] == starter) {
          ++i;
          ++n;
        }
        return n;
      };
      switch (token) {
        case 'Y': {
          const int n = count();
          // "y" and "yy" give two digits, and three or more give four: the year 2003 gives "03" or
          // "2003".
          if (n <= 2) Number(year_ % 100, 2);
          else Number(year_, 4);
          break;
        }
        case 'M': {
          const int n = count();
          // "m" and "mm" give the number padded to n digits, "mmm" the short name and "mmmm" or
          // longer the long name.
          if (n <= 2) Number(month_, n);
          else if (month_ >= 1) out_ += n == 3 ? fs_.ShortMonthNames[month_ - 1] : fs_.LongMonthNames[month_ - 1];
          break;
        }
        case 'D': {
          const int n = count();
          // From d to dddd: number, padded number, short name, long name; ddddd is ShortDateFormat
          // and anything longer is LongDateFormat.
          if (n <= 2) Number(day_, n);
          else if (n == 3) DayName(fs_.ShortDayNames);
          else if (n == 4) DayName(fs_.LongDayNames);
          else if (n == 5) Append(fs_.ShortDateFormat);
          else Append(fs_.LongDateFormat);
          break;
        }
        case 'H': {
          const int n = count();
          // Once set, use12Hour_ stays on for the rest of the formatting. On it, hour 0 shows as
          // 12, 13 as 1, and 12 stays 12.
          if (AmPmFollows(fmt, i)) use12Hour_ = true;
          int h = hour_;
          if (use12Hour_) h = h == 0 ? 12 : h > 12 ? h - 12 : h;
          Number(h, std::min(n, 2));
          break;
        }
        case 'N': Number(min_, std::min(count(), 2)); break;
        case 'S': Number(sec_, std::min(count(), 2)); break;
        // A single "z" is unpadded, so 5 ms shows as "5"; "zzz" shows "005".
        case 'Z': Number(msec_, std::min(count(), 3)); break;
        case 'T': Append(count() == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat); break;
        // The time is added only when it is not midnight; milliseconds play no part in the test.
        case 'C':
          count();
          Append(fs_.ShortDateFormat);
          if (hour_ != 0 || min_ != 0 || sec_ != 0) {
            out_ += ' ';
            Append(fs_.LongTimeFormat);
          }
          break;
        case 'A': AmPm(fmt, i, starter); break;
        case '/':
          if (fs_.DateSeparator != '\0') out_ += fs_.DateSeparator;
          break;
        case ':':
          if (fs_.TimeSeparator != '\0') out_ += fs_.TimeSeparator;
          break;
        case '"':
        case '\'': {
          // An unclosed quote copies the rest of the pattern, and i stops at the end.
          size_t end = fmt.find(starter, i);
          if (end == std::string_view::npos) end = fmt.size();
          out_.append(fmt.substr(i, end - i));
          i = std::min(end + 1, fmt.size());
          break;
        }
        // Any other character, including letters without a meaning, is copied as it stands.
        default: out_ += starter;
      }
    }
    --level_;
  }

  const AnsiString& Text() const { return out_; }

 private:
  void Number(int value, int digits) {
    AnsiString n = std::to_string(value);
    // Pads with zeros and never cuts: day 5 gives "05" under "dd" and "5" under "d".
    if (static_cast<int>(n.size()) < digits) n.insert(0, static_cast<size_t>(digits) - n.size(), '0');
    out_ += n;
  }

  void DayName(const std::array<AnsiString, 7>& names) {
    if (dayOfWeek_ >= 1) out_ += names[static_cast<size_t>(dayOfWeek_ - 1)];
  }

  // Whether an am/pm field comes after an hour field, before the next hour field and outside
  // quotes: such an hour is shown on the 12-hour clock.
  static bool AmPmFollows(std::string_view fmt, size_t from) {
    bool quoted = false;
    for (size_t p = from; p < fmt.size(); ++p) {
      const char c = fmt[p];
      // Either quote character toggles the quoted state.
      if (c == '"' || c == '\'') quoted = !quoted;
      else if (quoted) continue;
      else if (c == 'h' || c == 'H') return false;
      else if (c == 'a' || c == 'A')
        return StartsWithNoCase(fmt, p, "AM/PM") || StartsWithNoCase(fmt, p, "A/P") ||
               StartsWithNoCase(fmt, p, "AMPM");
    }
    return false;
  }

  // At an "a": am/pm, a/p, ampm, aaaa, aaa, or a plain letter. `i` is past the "a".
  void AmPm(std::string_view fmt, size_t& i, char starter) {
    const size_t p = i - 1;
    const bool pm = hour_ >= 12;
    // AM/PM is tested before AMPM and AAAA before AAA, so the longer form wins. "am/pm" copies the
    // pattern's own letters, so the case follows the pattern: at 15:00, "am/pm" gives "pm". A
    // single unmatched "a" is written as a plain letter.
    if (StartsWithNoCase(fmt, p, "AM/PM")) {
      out_.append(fmt.substr(p + (pm ? 3 : 0), 2));
      i = p + 5;
      use12Hour_ = true;
    } else if (StartsWithNoCase(fmt, p, "A/P")) {
      // Picks the first or the third letter of the pattern's "a/p".
      out_ += fmt[p + (pm ? 2 : 0)];
      i = p + 3;
      use12Hour_ = true;
    } else if (StartsWithNoCase(fmt, p, "AMPM")) {
      // Only this form uses the settings strings; the day-name forms do not switch to the 12-hour
      // clock.
      out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
      i = p + 4;
      use12Hour_ = true;
    } else if (StartsWithNoCase(fmt, p, "AAAA")) {
      DayName(fs_.LongDayNames);
      i = p + 4;
    } else if (StartsWithNoCase(fmt, p, "AAA")) {
      DayName(fs_.ShortDayNames);
      i = p + 3;
    } else {
      out_ += starter;
    }
  }

  const TFormatSettings& fs_;
  int year_ = 0, month_ = 0, day_ = 0, dayOfWeek_ = 0;
  int hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
  AnsiString out_;
  int level_ = 0;
  bool use12Hour_ = false;
};

}  // namespace

AnsiString FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs) {
  DateFormatter f(value, fs);
  f.Append(format.empty() ? std::string_view("c") : format);
  return f.Text();
}

AnsiString DateTimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("c", value, fs); }
AnsiString DateToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("ddddd", value, fs); }
AnsiString TimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("tt", value, fs); }

// ---- parsing -----------------------------------------------------------------------------

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // Only spaces count as blanks.
  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() {
    Blanks();
    return pos_ >= s_.size();
  }
  // Up to maxDigits decimal digits after blanks; `length` is how many were read.
  bool Number(int& value, int& length, int maxDigits = 4) {
    // The digit cap also stops the int from overflowing: "20031" reads 2003 and leaves "1".
    Blanks();
    value = 0;
    length = 0;
    while (pos_ < s_.size() && length < maxDigits && s_[pos_] >= '0' && s_[pos_] <= '9') {
      value = value * 10 + (s_[pos_++] - '0');
      ++length;
    }
    return length > 0;
  }
  bool Char(char c) {
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Text without regard to letter case; empty text never matches.
  bool Word(std::string_view w) {
    if (w.empty()) return false;
    Blanks();
    // AnsiSameText folds Cyrillic letters as well as Latin ones.
    if (s_.size() - pos_ < w.size() || !AnsiSameText(s_.substr(pos_, w.size()), w)) return false;
    pos_ += w.size();
    return true;
  }
  // Fraction digits after a decimal separator, as milliseconds (further digits dropped).
  void Milliseconds(int& msec) {
    msec = 0;
    int digits = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      if (digits < 3) {
        msec = msec * 10 + (s_[pos_] - '0');
        ++digits;
      }
      ++pos_;
    }
    // Scales to thousandths: ".5" gives 500 and ".1234" gives 123, and all the digits are
    // consumed.
    for (; digits < 3; ++digits) msec *= 10;
  }
  size_t Pos() const { return pos_; }
  void SetPos(size_t p) { pos_ = p; }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

enum class DateOrder { kMDY, kDMY, kYMD };

DateOrder OrderOf(std::string_view shortDateFormat) {
  // The first y, m or d in ShortDateFormat decides the order: "dd.mm.yyyy" gives kDMY, and a
  // format without any of them gives kMDY.
  for (char c : shortDateFormat) {
    switch (c) {
      case 'y': case 'Y': return DateOrder::kYMD;
      case 'm': case 'M': return DateOrder::kMDY;
      case 'd': case 'D': return DateOrder::kDMY;
      default: break;
    }
  }
  return DateOrder::kMDY;
}

int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX form; the current year fills in two-digit and missing years.
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

bool ScanDate(Scanner& sc, const TFormatSettings& fs, TDateTime& date) {
  const DateOrder order = OrderOf(fs.ShortDateFormat);
  int n1, n2, n3, l1, l2, l3;
  if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2))) return false;
  int y, m, d;
  if (sc.Char(fs.DateSeparator)) {
    if (!sc.Number(n3, l3)) return false;
    int yearLength;
    switch (order) {
      case DateOrder::kMDY: y = n3; yearLength = l3; m = n1; d = n2; break;
      case DateOrder::kDMY: y = n3; yearLength = l3; m = n2; d = n1; break;
      default: y = n1; yearLength = l1; m = n2; d = n3; break;
    }
    // A year of one or two digits takes the century of base = current year - window, and when the
    // window is positive and the year falls below base, 100 more: with base 1950, "49" becomes
    // 2049 and "51" becomes 1951. Three or more digits are taken as written.
    if (yearLength <= 2) {
      const int centuryBase = CurrentYear() - fs.TwoDigitYearCenturyWindow;
      y += centuryBase / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
    }
  } else {
    // With only two numbers the year is the current one, and the kYMD order reads them as month
    // then day.
    y = CurrentYear();
    if (order == DateOrder::kDMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  sc.Char(fs.DateSeparator);  // a closing separator ("31.12.2003.") is allowed
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(Scanner& sc, const TFormatSettings& fs, TDateTime& time) {
  auto amPm = [&] {
    // The settings strings are tried before the plain AM/PM; Word never matches an empty string,
    // so empty settings fall through to "AM"/"PM".
    if (sc.Word(fs.TimeAMString) || sc.Word("AM")) return 0;
    if (sc.Word(fs.TimePMString) || sc.Word("PM")) return 12;
    return -1;
  };
  // The marker may come before or after the time.
  int base = amPm();
  int h, n = 0, s = 0, ms = 0, length;
  if (!sc.Number(h, length)) return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(n, length)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(s, length)) return false;
      if (sc.Char(fs.DecimalSeparator)) sc.Milliseconds(ms);
    }
  }
  if (base < 0) base = amPm();
  if (base >= 0) {
    // On the 12-hour clock the hour must be 1..12: 12 AM becomes 0, 12 PM becomes 12 and 1 PM
    // becomes 13.
    if (h == 0 || h > 12) return false;
    if (h == 12) h = 0;
    h += base;
  }
  return TryEncodeTime(h, n, s, ms, time);
}

// "yyyy-mm-dd"
bool ScanIsoDate(Scanner& sc, TDateTime& date) {
  int y, m, d, ly, lm, ld;
  // The year needs exactly four digits; a one-digit month or day also passes.
  return sc.Number(y, ly) && ly == 4 && sc.Char('-') && sc.Number(m, lm, 2) && sc.Char('-') &&
         sc.Number(d, ld, 2) && TryEncodeDate(y, m, d, date);
}

// "hh:nn[:ss[.zzz]]"
bool ScanIsoTime(Scanner& sc, TDateTime& time) {
  int h, n, s = 0, ms = 0, length;
  // One-digit hours and minutes also pass.
  if (!(sc.Number(h, length, 2) && sc.Char(':') && sc.Number(n, length, 2))) return false;
  if (sc.Char(':')) {
    if (!sc.Number(s, length, 2)) return false;
    if (sc.Char('.')) sc.Milliseconds(ms);
  }
  return TryEncodeTime(h, n, s, ms, time);
}

[[noreturn]] void ConvertError(const char* what, std::string_view text) {
  // The text is ANSI and is converted to UTF-8 for the exception message.
  throw EConvertError("'" + AnsiToUtf8(text) + "' is not a valid " + what);
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  TDateTime d;
  Scanner sc(text);
  // Each form gets a fresh Scanner, and value is left untouched when both fail.
  if (ScanDate(sc, fs, d) && sc.AtEnd()) {
    value = d;
    return true;
  }
  Scanner iso(text);
  if (ScanIsoDate(iso, d) && iso.AtEnd()) {
    value = d;
    return true;
  }
  return false;
}

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  TDateTime t;
  Scanner sc(text);
  if (ScanTime(sc, fs, t) && sc.AtEnd()) {
    value = t;
    return true;
  }
  Scanner iso(text);
  if (ScanIsoTime(iso, t) && iso.AtEnd()) {
    value = t;
    return true;
  }
  return false;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  TDateTime d, t;
  // A date, alone or followed by a time.
  auto withTime = [&](Scanner& sc, bool iso) {
    if (sc.AtEnd()) {
      value = d;
      return true;
    }
    // A failed ScanTime may already have moved the position, so the ISO attempt starts again from
    // here; its 'T' is optional.
    const size_t start = sc.Pos();
    if (ScanTime(sc, fs, t) && sc.AtEnd()) {
      value = ComposeDateTime(d, t);
      return true;
    }
    if (iso) {
      sc.SetPos(start);
      sc.Blanks();
      sc.Char('T');
      if (ScanIsoTime(sc, t) && sc.AtEnd()) {
        value = ComposeDateTime(d, t);
        return true;
      }
    }
    return false;
  };
  Scanner sc(text);
  if (ScanDate(sc, fs, d) && withTime(sc, false)) return true;
  Scanner iso(text);
  if (ScanIsoDate(iso, d) && withTime(iso, true)) return true;
  // With no date, a time alone gives a value on day 0.
  return TryStrToTime(text, value, fs);
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& fs) {
  TDateTime v;
  // Raises EConvertError naming the text and what it failed to be.
  if (!TryStrToDate(text, v, fs)) ConvertError("date", text);
  return v;
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToTime(text, v, fs)) ConvertError("time", text);
  return v;
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDateTime(text, v, fs)) ConvertError("date and time", text);
  return v;
}
