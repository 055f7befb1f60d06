/*
 * Turns non-text Jet cell values into the text that searches compare and readers see. Integers and
 * scaled decimals go through exact decimal digits. Floats use the shortest form that reads back as
 * the same value. Dates split an OLE day count into a civil date and a clock time. The functions
 * are stateless and independent.
 */
#include "platform/jet/jet_value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string JetIntegerText(std::int64_t v) { return std::to_string(v); }

std::string JetScaledText(std::int64_t scaled, int scale) {
  bool negative = scaled < 0;
  // Works on the magnitude as unsigned so that the smallest int64 stays exact.
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string digits = std::to_string(m);
  if (scale > 0) {
    // Pads so at least one digit stays whole: scaled 5 with scale 4 becomes "00005", so whole is
    // "0", frac is "0005" and the result is "0.0005".
    if (digits.size() <= static_cast<std::size_t>(scale)) digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
    std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(scale));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    // Trailing fraction zeros are dropped, so 100000 with scale 4 gives "10" with no point.
    digits = frac.empty() ? whole : whole + "." + frac;
  }
  return negative && m != 0 ? "-" + digits : digits;
}

std::string JetFloatText(float v) {
  char buf[64];
  // With no format or precision given, to_chars writes the shortest text that reads back as the
  // same value.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string JetDoubleText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

namespace {

// Days since 1970-01-01 -> civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Counts days from 0000-03-01, so each year runs from March and the leap day falls at its end.
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  if (m <= 2) ++y;
}

}  // namespace

std::string JetDateTimeText(double oleDate) {
  // Non-finite or far-out values are written as plain numbers instead of dates.
  if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3e6) return JetDoubleText(oleDate);
  // The OLE date: whole days since 1899-12-30 (negative before it) and the time of day as
  // the fraction's magnitude, so -1.25 is 1899-12-29 06:00.
  double whole = std::trunc(oleDate);
  double frac = std::fabs(oleDate - whole);
  // For example, a fraction of 0.5 gives 43200000 ms, which prints as 12:00:00.
  std::int64_t ms = std::llround(frac * 86400000.0);
  std::int64_t days = static_cast<std::int64_t>(whole);
  if (ms >= 86400000) {  // rounding reached the next day
    ms -= 86400000;
    days += oleDate < 0 ? -1 : 1;
  }
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days - 25569, y, m, d);  // 1899-12-30 is 25569 days before 1970-01-01
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%02u.%02u.%04lld", d, m, static_cast<long long>(y));
  std::int64_t secs = ms / 1000;
  // An exact midnight gives the date alone, such as "30.12.1899".
  if (ms != 0) {
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " %lld:%02lld:%02lld",
                       static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                       static_cast<long long>(secs % 60));
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string JetBooleanText(bool v) { return v ? "True" : "False"; }
