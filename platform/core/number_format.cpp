/*
 * Turns reals and Currency values into text and reads them back. Formatting first reduces a value
 * to a Decimal (sign, digit string, exponent) through DigitSource, rounded to the precision and
 * decimals asked for. FloatToText then writes that Decimal in the general, exponent or fixed
 * kinds; FormatPattern splits a display pattern into sections, scans the chosen one into a Layout
 * of tokens and lets ApplyLayout fill in the digits. Parsing goes the other way: ParseInteger and
 * ParseNumberText check the text and take it apart, TryStrToFloat and TryStrToCurr rebuild the
 * value, and the Str* forms throw EConvertError where the Try* forms return false.
 */
#include "platform/core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "platform/core/exceptions.h"

// ---- decimal digits of a value ----------------------------------------------------------
//
// Every format works from the value's decimal digits: value = 0.d1d2d3... x 10^exponent.
// A real is first written with 18 significant digits (correctly rounded, the precision of the
// 64-bit mantissa), then rounded half away from zero to what the format asks for; a Currency
// value gives its digits exactly.

namespace {

// Example: 123.45 is digits "12345" with exponent 3, and 0.005 is digits "5" with exponent -2. nan
// and inf are set only for reals, and their digits stay empty.
struct Decimal {
  bool nan = false;
  bool inf = false;
  bool negative = false;
  int exponent = 0;
  std::string digits;  // no trailing zeros; empty for zero

  bool IsZero() const { return !nan && !inf && digits.empty(); }
  void MakeZero() {
    digits.clear();
    exponent = 0;
    negative = false;  // a value that rounds to zero carries no sign
  }
};

// Only zeros at the end are dropped; a digit string that was all zeros becomes a zero with no
// sign.
void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.MakeZero();
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundDigits(Decimal& d, long keep) {
  // Asking for at least as many digits as there are cuts nothing; only trailing zeros go.
  if (keep >= static_cast<long>(d.digits.size())) {
    StripTrailingZeros(d);
    return;
  }
  // A negative keep means the first digit lies below the last place kept, so the value is less
  // than half a unit of that place and becomes zero.
  if (keep < 0) {
    d.MakeZero();
    return;
  }
  // Rounding up turns trailing nines into a carry: "1299" kept to 3 gives "13", while "999" kept
  // to 2 gives "1" one place higher, as 0.999 becomes 1. With keep 0, a first digit of 5 or more
  // also gives "1" one place up: 0.006 to two decimals becomes 0.01.
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
    if (d.digits.empty()) {
      d.digits = "1";
      d.exponent += 1;
    } else {
      d.digits.back() = static_cast<char>(d.digits.back() + 1);
    }
  }
  StripTrailingZeros(d);
}

// At most `precision` significant digits and at most `decimals` digits after the point.
void RoundTo(Decimal& d, int precision, int decimals) {
  if (d.IsZero()) return;
  // Decimals count from the point, so the significant digits they allow are exponent + decimals:
  // 123.456 (exponent 3) with 2 decimals keeps 5 digits, 123.46.
  RoundDigits(d, std::min<long>(precision, static_cast<long>(d.exponent) + decimals));
}

// Where a value's digits come from: a real or an exact Currency.
struct DigitSource {
  // scaled holds a Currency as a count of ten-thousandths; real is read only while isCurrency is
  // false.
  bool isCurrency = false;
  long double real = 0;
  std::int64_t scaled = 0;

  int Sign() const {
    if (isCurrency) return scaled > 0 ? 1 : scaled < 0 ? -1 : 0;
    return real > 0 ? 1 : real < 0 ? -1 : 0;  // NaN: 0
  }
  bool Special() const { return !isCurrency && !std::isfinite(real); }

  Decimal Digits(int precision, int decimals) const {
    Decimal d;
    if (isCurrency) {
      d.negative = scaled < 0;
      // Negating through uint64 keeps the most negative scaled value representable as a magnitude.
      std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(scaled)
                                           : static_cast<std::uint64_t>(scaled);
      if (magnitude == 0) return d;
      d.digits = std::to_string(magnitude);
      // Four of the scaled digits lie after the point: scaled 12345 (1.2345) gives digits "12345"
      // with exponent 1.
      d.exponent = static_cast<int>(d.digits.size()) - 4;
    } else {
      if (std::isnan(real)) {
        d.nan = true;
        return d;
      }
      // The sign comes from signbit so that -INF keeps it; a zero clears it again below.
      d.negative = std::signbit(real);
      if (std::isinf(real)) {
        d.inf = true;
        return d;
      }
      if (real == 0) {
        d.negative = false;
        return d;
      }
      char buf[64];
      // Seventeen digits after the first in scientific form give 18 significant digits, rounded by
      // to_chars from the long double.
      auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(real), std::chars_format::scientific, 17);
      // "d.ddddddddddddddddde+XX"
      std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
      size_t e = text.find('e');
      d.digits.push_back(text[0]);
      d.digits.append(text.substr(2, e - 2));
      int exp10 = 0;
      // from_chars takes no leading '+', so it is skipped. The exponent is one more than the
      // text's because a Decimal puts the point before its first digit: 1.5e+02 gives "15" with
      // exponent 3.
      std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
      d.exponent = exp10 + 1;
    }
    StripTrailingZeros(d);
    RoundTo(d, precision, decimals);
    return d;
  }
};

constexpr int kMaxRealPrecision = 18;
constexpr int kCurrencyPrecision = 19;
// Passed as decimals where only the precision should limit the digits kept.
constexpr int kNoDecimalLimit = 9999;

std::string Zeros(long n) { return n > 0 ? std::string(static_cast<size_t>(n), '0') : std::string(); }

// The integer digits of d ("" for values below one) and its fraction digits.
std::string IntegerDigits(const Decimal& d) {
  // The first exponent digits, padded with zeros where the digit string is shorter: digits "12"
  // with exponent 4 gives "1200".
  if (d.exponent <= 0) return {};
  const size_t n = static_cast<size_t>(d.exponent);
  if (d.digits.size() >= n) return d.digits.substr(0, n);
  return d.digits + Zeros(static_cast<long>(n - d.digits.size()));
}
std::string FractionDigits(const Decimal& d) {
  // Digits after the point, with leading zeros for a negative exponent: 0.05 (digits "5", exponent
  // -1) gives "05".
  if (d.exponent >= 0) return d.exponent < static_cast<int>(d.digits.size()) ? d.digits.substr(static_cast<size_t>(d.exponent)) : std::string();
  return Zeros(-d.exponent) + d.digits;
}

AnsiString Grouped(const std::string& intDigits, char separator) {
  // A NUL separator means no grouping. Otherwise the separator follows each digit that has a
  // positive multiple of three digits to its right: "1234567" gives 1,234,567.
  if (separator == '\0') return intDigits;
  AnsiString out;
  const size_t n = intDigits.size();
  for (size_t i = 0; i < n; ++i) {
    out.push_back(intDigits[i]);
    const size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out.push_back(separator);
  }
  return out;
}

void AppendExponent(AnsiString& out, int exponent, bool plus, int minDigits) {
  // The sign goes before the zero padding: -5 with minDigits 3 gives "-005".
  if (exponent < 0) out.push_back('-');
  else if (plus) out.push_back('+');
  std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  out += Zeros(minDigits - static_cast<long>(e.size()));
  out += e;
}

AnsiString FormatGeneral(const Decimal& d, int precision, int expDigits, const TFormatSettings& fs) {
  if (d.IsZero()) return "0";
  AnsiString out = d.negative ? "-" : "";
  // Scientific when the integer digits outnumber the precision or the value is below 1E-5: 0.00001
  // stays "0.00001", while 0.000001 with no exponent digits asked gives "1E-6".
  if (d.exponent > precision || d.exponent < -4) {
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
      out.push_back(fs.DecimalSeparator);
      out.append(d.digits, 1);
    }
    out.push_back('E');
    AppendExponent(out, d.exponent - 1, false, expDigits);
    return out;
  }
  std::string intPart = IntegerDigits(d);
  std::string frac = FractionDigits(d);
  out += intPart.empty() ? "0" : intPart;
  if (!frac.empty()) {
    out.push_back(fs.DecimalSeparator);
    out += frac;
  }
  return out;
}

AnsiString FormatExponent(const Decimal& d, int precision, int expDigits, const TFormatSettings& fs) {
  AnsiString out = d.negative ? "-" : "";
  // The digits are padded to exactly the precision and a zero prints with exponent 0. Example:
  // 1234.5 with precision 3 and 2 exponent digits gives "1.23E+03".
  std::string digits = d.digits + Zeros(precision - static_cast<long>(d.digits.size()));
  if (digits.empty()) digits = "0";
  out.push_back(digits[0]);
  if (precision > 1) {
    out.push_back(fs.DecimalSeparator);
    out.append(digits, 1);
  }
  out.push_back('E');
  AppendExponent(out, d.IsZero() ? 0 : d.exponent - 1, true, expDigits);
  return out;
}

AnsiString ExpandCurrency(const char* form, const AnsiString& amount, const TFormatSettings& fs) {
  AnsiString out;
  // '$' stands for the currency string and '1' for the amount; any other character stands for
  // itself.
  for (const char* p = form; *p; ++p) {
    if (*p == '$') out += fs.CurrencyString;
    else if (*p == '1') out += amount;
    else out.push_back(*p);
  }
  return out;
}

AnsiString FormatFixedKinds(const Decimal& d, TFloatFormat format, int digits, const TFormatSettings& fs) {
  std::string intPart = IntegerDigits(d);
  if (intPart.empty()) intPart = "0";
  std::string frac = FractionDigits(d);
  // The fraction was already rounded to at most `digits` places; here it is padded to exactly that
  // many, so 2.5 with 2 digits shows "2.50".
  frac += Zeros(digits - static_cast<long>(frac.size()));
  // ffFixed alone leaves the integer digits ungrouped.
  AnsiString amount = format == TFloatFormat::ffFixed ? AnsiString(intPart) : Grouped(intPart, fs.ThousandSeparator);
  if (digits > 0) {
    amount.push_back(fs.DecimalSeparator);
    amount += frac;
  }
  if (format != TFloatFormat::ffCurrency) return d.negative ? "-" + amount : amount;
  static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const kNegative[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                          "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  if (d.negative) {
    // An index outside the table falls back to the first form. With NegCurrFormat 1, amount 5.00
    // and currency string "$", the result is "-$5.00".
    const int i = fs.NegCurrFormat >= 0 && fs.NegCurrFormat < 16 ? fs.NegCurrFormat : 0;
    return ExpandCurrency(kNegative[i], amount, fs);
  }
  const int i = fs.CurrencyFormat >= 0 && fs.CurrencyFormat < 4 ? fs.CurrencyFormat : 0;
  return ExpandCurrency(kPositive[i], amount, fs);
}

AnsiString FloatToText(const DigitSource& src, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& fs) {
  // A Currency always uses 19 significant digits, whatever precision the caller passed.
  precision = src.isCurrency ? kCurrencyPrecision : std::clamp(precision, 1, kMaxRealPrecision);
  const bool scientific = format == TFloatFormat::ffGeneral || format == TFloatFormat::ffExponent;
  // `digits` means exponent digits (0 to 4) for the scientific kinds and decimals (0 to 18) for
  // the others; the scientific kinds round by precision alone.
  digits = scientific ? std::clamp(digits, 0, 4) : std::clamp(digits, 0, 18);
  Decimal d = src.Digits(precision, scientific ? kNoDecimalLimit : digits);
  // NAN and INF come before any format is applied.
  if (d.nan) return "NAN";
  if (d.inf) return d.negative ? "-INF" : "INF";
  switch (format) {
    case TFloatFormat::ffGeneral: return FormatGeneral(d, precision, digits, fs);
    case TFloatFormat::ffExponent: return FormatExponent(d, precision, digits, fs);
    default:
      // More integer digits than the precision holds: the general (scientific) form.
      if (d.exponent > precision) return FormatGeneral(d, precision, 0, fs);
      return FormatFixedKinds(d, format, digits, fs);
  }
}

// ---- the display-format pattern language -------------------------------------------------

struct Token {
  enum Kind { kLiteral, kIntDigit, kFracDigit, kExponent } kind;
  char ch = 0;           // '0' or '#' for digits; 'E' or 'e' for the exponent
  std::string text;      // literal text
  bool plus = false;     // exponent: "+" form
  int minDigits = 0;     // exponent: minimum digits
};

struct Layout {
  // Example: "#,##0.00" gives intPlaces 4, firstIntZero 3, fracPlaces 2, lastFracZero 2 and
  // thousands set.
  std::vector<Token> tokens;
  int intPlaces = 0;
  int firstIntZero = -1;  // index among the integer placeholders of the first "0"
  int fracPlaces = 0;
  int lastFracZero = 0;   // 1-based index among the fraction placeholders of the last "0"
  bool thousands = false;
  bool scientific = false;
};

// Quoted text runs to its matching quote or to the end of the section. A ',' anywhere turns
// grouping on without adding a token. E or e counts as the exponent only when a sign follows, and
// only the first time; up to four '0' after the sign set the minimum exponent digits. Any other
// character is a literal.
Layout ScanSection(std::string_view s) {
  Layout l;
  bool afterPoint = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) end = s.size();
      l.tokens.push_back({Token::kLiteral, 0, std::string(s.substr(i + 1, end - i - 1))});
      i = end;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++l.fracPlaces;
        if (c == '0') l.lastFracZero = l.fracPlaces;
        l.tokens.push_back({Token::kFracDigit, c, {}});
      } else {
        if (c == '0' && l.firstIntZero < 0) l.firstIntZero = l.intPlaces;
        ++l.intPlaces;
        l.tokens.push_back({Token::kIntDigit, c, {}});
      }
    } else if (c == '.') {
      afterPoint = true;  // the first one places the point; later ones are ignored
    } else if (c == ',') {
      l.thousands = true;
    } else if ((c == 'E' || c == 'e') && !l.scientific && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      l.scientific = true;
      Token t{Token::kExponent, c, {}};
      t.plus = s[i + 1] == '+';
      i += 1;
      while (t.minDigits < 4 && i + 1 < s.size() && s[i + 1] == '0') {
        ++t.minDigits;
        ++i;
      }
      l.tokens.push_back(t);
    } else {
      l.tokens.push_back({Token::kLiteral, 0, std::string(1, c)});
    }
  }
  return l;
}

// The sections of a pattern, split at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
  // A ';' inside quotes does not split, and an unclosed quote takes in the rest. There is always
  // at least one section: "a;;b" gives three, the middle one empty.
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

Decimal DigitsForLayout(const DigitSource& src, const Layout& l) {
  // A scientific layout keeps one significant digit per placeholder; a fixed one keeps full
  // precision, limited to fracPlaces decimals.
  if (l.scientific) {
    const int limit = src.isCurrency ? kCurrencyPrecision : kMaxRealPrecision;
    return src.Digits(std::clamp(l.intPlaces + l.fracPlaces, 1, limit), kNoDecimalLimit);
  }
  return src.Digits(src.isCurrency ? kCurrencyPrecision : kMaxRealPrecision, l.fracPlaces);
}

AnsiString ApplyLayout(const Layout& l, const Decimal& d, bool leadingMinus, const TFormatSettings& fs) {
  std::string intDigits, fracDigits;
  int exponent = 0;
  if (l.scientific) {
    if (!d.IsZero()) {
      const size_t n = static_cast<size_t>(l.intPlaces);
      // The first intPlaces digits go before the point, and the exponent makes up the difference:
      // 123 (digits "123", exponent 3) under "0.00E+00" gives "1", "23" and exponent 2, so
      // "1.23E+02".
      intDigits = d.digits.substr(0, std::min(n, d.digits.size()));
      intDigits += Zeros(static_cast<long>(n) - static_cast<long>(intDigits.size()));
      if (d.digits.size() > n) fracDigits = d.digits.substr(n);
      exponent = d.exponent - l.intPlaces;
    }
  } else {
    intDigits = IntegerDigits(d);
    fracDigits = FractionDigits(d);
  }
  // The integer part is padded with zeros back to the first '0' placeholder: "#00" on 5 gives
  // "05". With no '0' placeholder, a value below one shows no integer digit: "#.##" on 0.5 gives
  // ".5".
  const long minInt = l.firstIntZero >= 0 ? l.intPlaces - l.firstIntZero : 0;
  const long width = std::max<long>(static_cast<long>(intDigits.size()), minInt);
  intDigits = Zeros(width - static_cast<long>(intDigits.size())) + intDigits;
  // As many fraction digits show as remain after rounding, and at least enough to reach the last
  // '0' placeholder.
  const long fracCount = std::max<long>(static_cast<long>(fracDigits.size()), l.lastFracZero);
  fracDigits += Zeros(fracCount - static_cast<long>(fracDigits.size()));

  AnsiString out = leadingMinus ? "-" : "";
  const char separator = l.thousands ? fs.ThousandSeparator : '\0';
  // The integer digit at position p (1 = units), followed by a group separator when due.
  auto putInt = [&](long p) {
    out.push_back(intDigits[static_cast<size_t>(width - p)]);
    if (separator != '\0' && p > 1 && (p - 1) % 3 == 0) out.push_back(separator);
  };
  bool firstPlaceholder = true;
  // Integer digits that have no placeholder of their own go before the first placeholder.
  auto putOverflow = [&] {
    if (!firstPlaceholder) return;
    firstPlaceholder = false;
    for (long p = width; p > l.intPlaces; --p) putInt(p);
  };
  int intIndex = 0, fracIndex = 0;
  for (const Token& t : l.tokens) {
    switch (t.kind) {
      case Token::kLiteral: out += t.text; break;
      case Token::kIntDigit: {
        putOverflow();
        // Placeholders are numbered from the right, so the leftmost is intPlaces. A placeholder
        // above the width prints nothing.
        const long p = l.intPlaces - intIndex++;
        if (p <= width) putInt(p);
        break;
      }
      case Token::kFracDigit: {
        putOverflow();
        const long j = ++fracIndex;
        if (j <= fracCount) {
          // The decimal separator is written only before the first fraction digit that prints, so
          // a value with no fraction digits to show has no separator.
          if (j == 1) out.push_back(fs.DecimalSeparator);
          out.push_back(fracDigits[static_cast<size_t>(j - 1)]);
        }
        break;
      }
      case Token::kExponent:
        out.push_back(t.ch);
        AppendExponent(out, exponent, t.plus, t.minDigits);
        break;
    }
  }
  return out;
}

AnsiString FormatPattern(std::string_view pattern, const DigitSource& src, const TFormatSettings& fs) {
  // An empty pattern, NaN or an infinity is written as FloatToStr would write it.
  auto general = [&] { return FloatToText(src, TFloatFormat::ffGeneral, 15, 0, fs); };
  if (pattern.empty() || src.Special()) return general();
  const std::vector<std::string_view> sections = SplitSections(pattern);
  // A missing or empty negative or zero section falls back to the positive one.
  auto pick = [&](int i) {
    return i < static_cast<int>(sections.size()) && !sections[static_cast<size_t>(i)].empty() ? i : 0;
  };
  const int sign = src.Sign();
  // Sections are picked by sign: 0 for positive, 1 for negative, 2 for zero.
  int chosen = pick(sign > 0 ? 0 : sign < 0 ? 1 : 2);
  // Only an empty positive section can still be empty here, as in ";x" for a positive value.
  if (sections[static_cast<size_t>(chosen)].empty()) return general();
  Layout layout = ScanSection(sections[static_cast<size_t>(chosen)]);
  Decimal d = DigitsForLayout(src, layout);
  // A fixed layout needing more than 18 integer digits falls back to the general form.
  if (!layout.scientific && d.exponent > 18) return general();
  if (d.IsZero() && sign != 0) {
    // The value rounds to zero under its section: the zero section serves it.
    const int zeroSection = pick(2);
    // Example: -0.01 under "0.0;(0.0);nil" rounds to zero in "(0.0)", so the zero section is used
    // and gives "nil".
    if (zeroSection != chosen) {
      chosen = zeroSection;
      layout = ScanSection(sections[static_cast<size_t>(chosen)]);
      d = DigitsForLayout(src, layout);
    }
  }
  // A negative value under the positive section gets a leading minus; under its own section,
  // the section writes whatever sign it wants.
  const bool leadingMinus = d.negative && !d.IsZero() && chosen == 0;
  return ApplyLayout(layout, d, leadingMinus, fs);
}

}  // namespace

// ---- public formatting -------------------------------------------------------------------

AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  DigitSource src;
  src.real = value;
  return FloatToText(src, format, precision, digits, fs);
}

AnsiString FloatToStr(long double value, const TFormatSettings& fs) {
  // General form with 15 significant digits and no minimum exponent digits.
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

AnsiString FormatFloat(std::string_view pattern, long double value, const TFormatSettings& fs) {
  DigitSource src;
  src.real = value;
  return FormatPattern(pattern, src, fs);
}

AnsiString FormatCurr(std::string_view pattern, Currency value, const TFormatSettings& fs) {
  DigitSource src;
  src.isCurrency = true;
  src.scaled = value.scaled;
  return FormatPattern(pattern, src, fs);
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs) {
  DigitSource src;
  src.isCurrency = true;
  src.scaled = value.scaled;
  return FloatToText(src, format, kCurrencyPrecision, digits, fs);
}

AnsiString CurrToStr(Currency value, const TFormatSettings& fs) {
  // With the general kind, 0 here means no minimum exponent digits.
  return CurrToStrF(value, TFloatFormat::ffGeneral, 0, fs);
}

AnsiString IntToStr(std::int64_t value) { return std::to_string(value); }

// ---- parsing -----------------------------------------------------------------------------

namespace {

[[noreturn]] void ConvertError(const char* what, std::string_view text) {
  // The text is converted to UTF-8 for the exception's message.
  throw EConvertError("'" + AnsiToUtf8(text) + "' is not a valid " + what);
}

// Integer text as the class library's reader takes it; false on bad text or overflow.
bool ParseInteger(std::string_view s, int bits, std::int64_t& value) {
  // Only leading spaces are skipped, so a trailing space fails. An optional sign comes next, then
  // '$' or "0x" for hex.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // No digits after the sign or prefix fail: "", "-" and "$" all give false.
  if (i >= s.size()) return false;
  const std::uint64_t unsignedMax = bits == 64 ? UINT64_MAX : 0xFFFFFFFFull;
  std::uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    const unsigned base = hex ? 16 : 10;
    // Checked before multiplying, so the magnitude never wraps past the unsigned maximum of the
    // width.
    if (magnitude > (unsignedMax - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  if (hex) {
    // The digits are the bit pattern of the type; a sign in front negates it.
    std::uint64_t bitsValue = negative ? 0 - magnitude : magnitude;
    // Hex text is a bit pattern of the width: "$FFFFFFFF" as 32 bits gives -1, and so does "-$1",
    // since negating 1 gives all ones.
    value = bits == 64 ? static_cast<std::int64_t>(bitsValue)
                       : static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bitsValue)));
    return true;
  }
  // Decimal text must fit the signed type: for 32 bits, -2147483648 up to 2147483647.
  const std::uint64_t limit = (std::uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
  if (magnitude > limit) return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// A real number's text taken apart: sign, digits before and after the point, exponent.
struct NumberText {
  bool negative = false;
  std::string intDigits, fracDigits;
  long exponent = 0;
};

bool ParseNumberText(std::string_view s, const TFormatSettings& fs, NumberText& n) {
  // The accepted form is spaces, an optional sign, digits, one point, digits, an optional exponent
  // that needs at least one digit, then spaces. ".5" and "5." read, while "." alone and any other
  // character fail.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') n.intDigits.push_back(s[i++]);
  // The settings' decimal separator, and "." as well: text copied from a grid under one
  // locale still reads under another.
  if (i < s.size() && (s[i] == fs.DecimalSeparator || s[i] == '.')) {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') n.fracDigits.push_back(s[i++]);
  }
  if (n.intDigits.empty() && n.fracDigits.empty()) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    long e = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (e < 1000000) e = e * 10 + (s[i] - '0');  // far beyond any range; stays bounded
    }
    n.exponent = negativeExponent ? -e : e;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  return i == s.size();
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::int64_t v;
  if (!ParseInteger(text, 32, v)) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) { return ParseInteger(text, 64, value); }

std::int32_t StrToInt(std::string_view text) {
  std::int32_t v;
  if (!TryStrToInt(text, v)) ConvertError("integer value", text);
  return v;
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t v;
  if (!TryStrToInt64(text, v)) ConvertError("integer value", text);
  return v;
}

bool TryStrToFloat(std::string_view text, long double& value, const TFormatSettings& fs) {
  NumberText n;
  if (!ParseNumberText(text, fs, n)) return false;
  // The number is rebuilt with '.' and a plain exponent so that from_chars reads it whatever the
  // settings' separator.
  std::string plain = n.negative ? "-" : "";
  plain += n.intDigits.empty() ? "0" : n.intDigits;
  if (!n.fracDigits.empty()) plain += "." + n.fracDigits;
  plain += "e" + std::to_string(n.exponent);
  long double v = 0;
  auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too small for the type reads as zero; too large is an error. Decide by the decimal
    // exponent of the first significant digit.
    const std::string all = n.intDigits + n.fracDigits;
    const size_t first = all.find_first_not_of('0');
    // Decimal place of the first significant digit: "1e-5000" gives -4999 and reads as zero, while
    // "1e5000" gives 5001 and fails.
    const long magnitude = n.exponent + static_cast<long>(n.intDigits.size()) - static_cast<long>(first);
    if (magnitude > 0) return false;
    v = n.negative ? -0.0L : 0.0L;
  } else if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) {
    return false;
  }
  value = v;
  return true;
}

long double StrToFloat(std::string_view text, const TFormatSettings& fs) {
  long double v;
  if (!TryStrToFloat(text, v, fs)) ConvertError("floating point value", text);
  return v;
}

bool TryStrToCurr(std::string_view text, Currency& value, const TFormatSettings& fs) {
  NumberText n;
  if (!ParseNumberText(text, fs, n)) return false;
  // Works on the digit string rather than through a real, so the scaled value comes out exact.
  std::string all = n.intDigits + n.fracDigits;
  // The count of digits of `all` before the decimal point, then of the scaled value.
  long point = static_cast<long>(n.intDigits.size()) + n.exponent;
  const size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {
    value = Currency{};
    return true;
  }
  all.erase(0, first);
  // Example: "12.3456789" gives "123456789" with point 2, so 6 scaled digits, 123456, which the
  // rounding below makes 123457, i.e. 12.3457.
  point -= static_cast<long>(first);
  const long scaledDigits = point + 4;
  // The 19 digits that may remain stay below 2^64, so the loop below cannot wrap.
  if (scaledDigits > 19) return false;  // at least 10^19 ten-thousandths
  std::uint64_t magnitude = 0;
  for (long k = 0; k < scaledDigits; ++k) {
    const char c = k < static_cast<long>(all.size()) ? all[static_cast<size_t>(k)] : '0';
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  }
  // Round at the fifth decimal, halves to even.
  if (scaledDigits >= 0 && scaledDigits < static_cast<long>(all.size())) {
    const char next = all[static_cast<size_t>(scaledDigits)];
    const bool restNonZero = all.find_first_not_of('0', static_cast<size_t>(scaledDigits) + 1) != std::string::npos;
    if (next > '5' || (next == '5' && (restNonZero || (magnitude & 1) != 0))) ++magnitude;
  }
  // The magnitude may reach 2^63 only for a negative value.
  const std::uint64_t limit = (std::uint64_t{1} << 63) - (n.negative ? 0 : 1);
  if (magnitude > limit) return false;
  value = Currency::FromScaled(n.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude));
  return true;
}

Currency StrToCurr(std::string_view text, const TFormatSettings& fs) {
  Currency v;
  if (!TryStrToCurr(text, v, fs)) ConvertError("floating point value", text);
  return v;
}
