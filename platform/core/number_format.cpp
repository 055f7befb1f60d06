#include "platform/core/number_format.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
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

void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.MakeZero();
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundDigits(Decimal& d, long keep) {
  if (keep >= static_cast<long>(d.digits.size())) {
    StripTrailingZeros(d);
    return;
  }
  if (keep < 0) {
    d.MakeZero();
    return;
  }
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
  RoundDigits(d, std::min<long>(precision, static_cast<long>(d.exponent) + decimals));
}

// Where a value's digits come from: a real or an exact Currency.
struct DigitSource {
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
      std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(scaled)
                                           : static_cast<std::uint64_t>(scaled);
      if (magnitude == 0) return d;
      d.digits = std::to_string(magnitude);
      d.exponent = static_cast<int>(d.digits.size()) - 4;
    } else {
      if (std::isnan(real)) {
        d.nan = true;
        return d;
      }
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
      auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(real), std::chars_format::scientific, 17);
      // "d.ddddddddddddddddde+XX"
      std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
      size_t e = text.find('e');
      d.digits.push_back(text[0]);
      d.digits.append(text.substr(2, e - 2));
      int exp10 = 0;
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
constexpr int kNoDecimalLimit = 9999;

std::string Zeros(long n) { return n > 0 ? std::string(static_cast<size_t>(n), '0') : std::string(); }

// The integer digits of d ("" for values below one) and its fraction digits.
std::string IntegerDigits(const Decimal& d) {
  if (d.exponent <= 0) return {};
  const size_t n = static_cast<size_t>(d.exponent);
  if (d.digits.size() >= n) return d.digits.substr(0, n);
  return d.digits + Zeros(static_cast<long>(n - d.digits.size()));
}
std::string FractionDigits(const Decimal& d) {
  if (d.exponent >= 0) return d.exponent < static_cast<int>(d.digits.size()) ? d.digits.substr(static_cast<size_t>(d.exponent)) : std::string();
  return Zeros(-d.exponent) + d.digits;
}

AnsiString Grouped(const std::string& intDigits, char separator) {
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
  if (exponent < 0) out.push_back('-');
  else if (plus) out.push_back('+');
  std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  out += Zeros(minDigits - static_cast<long>(e.size()));
  out += e;
}

AnsiString FormatGeneral(const Decimal& d, int precision, int expDigits, const TFormatSettings& fs) {
  if (d.IsZero()) return "0";
  AnsiString out = d.negative ? "-" : "";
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
  frac += Zeros(digits - static_cast<long>(frac.size()));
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
    const int i = fs.NegCurrFormat >= 0 && fs.NegCurrFormat < 16 ? fs.NegCurrFormat : 0;
    return ExpandCurrency(kNegative[i], amount, fs);
  }
  const int i = fs.CurrencyFormat >= 0 && fs.CurrencyFormat < 4 ? fs.CurrencyFormat : 0;
  return ExpandCurrency(kPositive[i], amount, fs);
}

AnsiString FloatToText(const DigitSource& src, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& fs) {
  precision = src.isCurrency ? kCurrencyPrecision : std::clamp(precision, 1, kMaxRealPrecision);
  const bool scientific = format == TFloatFormat::ffGeneral || format == TFloatFormat::ffExponent;
  digits = scientific ? std::clamp(digits, 0, 4) : std::clamp(digits, 0, 18);
  Decimal d = src.Digits(precision, scientific ? kNoDecimalLimit : digits);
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
  std::vector<Token> tokens;
  int intPlaces = 0;
  int firstIntZero = -1;  // index among the integer placeholders of the first "0"
  int fracPlaces = 0;
  int lastFracZero = 0;   // 1-based index among the fraction placeholders of the last "0"
  bool thousands = false;
  bool scientific = false;
};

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
      intDigits = d.digits.substr(0, std::min(n, d.digits.size()));
      intDigits += Zeros(static_cast<long>(n) - static_cast<long>(intDigits.size()));
      if (d.digits.size() > n) fracDigits = d.digits.substr(n);
      exponent = d.exponent - l.intPlaces;
    }
  } else {
    intDigits = IntegerDigits(d);
    fracDigits = FractionDigits(d);
  }
  const long minInt = l.firstIntZero >= 0 ? l.intPlaces - l.firstIntZero : 0;
  const long width = std::max<long>(static_cast<long>(intDigits.size()), minInt);
  intDigits = Zeros(width - static_cast<long>(intDigits.size())) + intDigits;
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
        const long p = l.intPlaces - intIndex++;
        if (p <= width) putInt(p);
        break;
      }
      case Token::kFracDigit: {
        putOverflow();
        const long j = ++fracIndex;
        if (j <= fracCount) {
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
  auto general = [&] { return FloatToText(src, TFloatFormat::ffGeneral, 15, 0, fs); };
  if (pattern.empty() || src.Special()) return general();
  const std::vector<std::string_view> sections = SplitSections(pattern);
  // A missing or empty negative or zero section falls back to the positive one.
  auto pick = [&](int i) {
    return i < static_cast<int>(sections.size()) && !sections[static_cast<size_t>(i)].empty() ? i : 0;
  };
  const int sign = src.Sign();
  int chosen = pick(sign > 0 ? 0 : sign < 0 ? 1 : 2);
  if (sections[static_cast<size_t>(chosen)].empty()) return general();
  Layout layout = ScanSection(sections[static_cast<size_t>(chosen)]);
  Decimal d = DigitsForLayout(src, layout);
  if (!layout.scientific && d.exponent > 18) return general();
  if (d.IsZero() && sign != 0) {
    // The value rounds to zero under its section: the zero section serves it.
    const int zeroSection = pick(2);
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
  return CurrToStrF(value, TFloatFormat::ffGeneral, 0, fs);
}

AnsiString IntToStr(std::int64_t value) { return std::to_string(value); }

// ---- parsing -----------------------------------------------------------------------------

namespace {

[[noreturn]] void ConvertError(const char* what, std::string_view text) {
  throw EConvertError("'" + AnsiToUtf8(text) + "' is not a valid " + what);
}

// Integer text as the class library's reader takes it; false on bad text or overflow.
bool ParseInteger(std::string_view s, int bits, std::int64_t& value) {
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
    if (magnitude > (unsignedMax - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  if (hex) {
    // The digits are the bit pattern of the type; a sign in front negates it.
    std::uint64_t bitsValue = negative ? 0 - magnitude : magnitude;
    value = bits == 64 ? static_cast<std::int64_t>(bitsValue)
                       : static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bitsValue)));
    return true;
  }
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
  std::string all = n.intDigits + n.fracDigits;
  // The count of digits of `all` before the decimal point, then of the scaled value.
  long point = static_cast<long>(n.intDigits.size()) + n.exponent;
  const size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {
    value = Currency{};
    return true;
  }
  all.erase(0, first);
  point -= static_cast<long>(first);
  const long scaledDigits = point + 4;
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

// ---- the locale's settings ---------------------------------------------------------------

namespace {

// The first character of UTF-8 text (U+FFFD when malformed), 0 for empty text.
char32_t FirstCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || s.size() < static_cast<size_t>(extra) + 1) return 0xFFFD;
  char32_t u = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((b(static_cast<size_t>(k)) & 0xC0) != 0x80) return 0xFFFD;
    u = (u << 6) | (b(static_cast<size_t>(k)) & 0x3F);
  }
  return u;
}

// A separator of the locale as one ANSI byte. Both no-break spaces (U+00A0 and the narrow
// U+202F that current locales use for grouping) become the ANSI no-break space 0xA0. Empty
// text gives `none`, a character the code page cannot hold gives `fallback`.
char SeparatorByte(const std::string& text, bool utf8, char none, char fallback) {
  if (text.empty()) return none;
  if (!utf8) return text[0];
  const char32_t u = FirstCodePoint(text);
  if (u == 0x00A0 || u == 0x202F) return static_cast<char>(0xA0);
  const unsigned char a = UnicodeToAnsiChar(u);
  return a == '?' && u != U'?' ? fallback : static_cast<char>(a);
}

AnsiString LocaleText(const std::string& text, bool utf8) { return utf8 ? Utf8ToAnsi(text) : text; }

AnsiString CurrencySymbol(const TLocaleFacts& f) {
  if (!f.utf8) return f.currencySymbol;
  // The rouble sign has no place in CP1251; Russian Windows wrote roubles as "р.".
  if (f.currencySymbol == "\u20BD") return Utf8ToAnsi("р.");
  AnsiString symbol = Utf8ToAnsi(f.currencySymbol);
  if (symbol.find('?') != AnsiString::npos && f.currencySymbol.find('?') == std::string::npos) {
    // Not expressible in the code page: the international code ("EUR " -> "EUR") instead.
    std::string code = f.intCurrSymbol;
    while (!code.empty() && code.back() == ' ') code.pop_back();
    if (!code.empty()) return Utf8ToAnsi(code);
  }
  return symbol;
}

// The Windows negative currency form of the C library's description.
int NegativeCurrencyForm(int csPrecedes, int sepBySpace, int signPosn) {
  // [symbol first][separated][sign position 0..4]: 0 parentheses, 1 sign before all,
  // 2 sign after all, 3 sign right before the symbol, 4 sign right after the symbol.
  static const int kForms[2][2][5] = {
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
  };
  const int cs = csPrecedes != 0 ? 1 : 0;
  const int sp = sepBySpace >= 1 && sepBySpace != CHAR_MAX ? 1 : 0;
  const int pos = signPosn >= 0 && signPosn <= 4 ? signPosn : 1;
  return kForms[cs][sp][pos];
}

// One piece of a date or time pattern converted from the C library's strftime form.
struct DatePiece {
  enum Kind { kDate, kTime, kLiteral } kind;
  std::string text;  // the pattern letters, or the literal text in the locale's encoding
};

void ConvertStrftime(std::string_view fmt, const TLocaleFacts& f, std::vector<DatePiece>& out, int depth) {
  auto literal = [&](std::string_view t) {
    if (!out.empty() && out.back().kind == DatePiece::kLiteral) out.back().text += t;
    else out.push_back({DatePiece::kLiteral, std::string(t)});
  };
  auto date = [&](const char* t) { out.push_back({DatePiece::kDate, t}); };
  auto time = [&](const char* t) { out.push_back({DatePiece::kTime, t}); };
  auto nested = [&](std::string_view inner) {
    if (depth < 3) ConvertStrftime(inner, f, out, depth + 1);
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      literal(fmt.substr(i, 1));
      continue;
    }
    ++i;
    bool unpadded = false;  // GNU flags and width; "-" asks for no padding
    while (i < fmt.size() && std::strchr("-_0^#", fmt[i])) unpadded |= fmt[i++] == '-';
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') ++i;
    while (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O')) ++i;
    if (i >= fmt.size()) break;
    switch (fmt[i]) {
      case 'd': date(unpadded ? "d" : "dd"); break;
      case 'e': date("d"); break;
      case 'm': date(unpadded ? "m" : "mm"); break;
      case 'Y': date("yyyy"); break;
      case 'y': date("yy"); break;
      case 'b': case 'h': date("mmm"); break;
      case 'B': date("mmmm"); break;
      case 'a': date("ddd"); break;
      case 'A': date("dddd"); break;
      case 'D': nested("%m/%d/%y"); break;
      case 'F': nested("%Y-%m-%d"); break;
      case 'x': nested(f.dFmt); break;
      case 'H': case 'I': time(unpadded ? "h" : "hh"); break;
      case 'k': case 'l': time("h"); break;
      case 'M': time("nn"); break;
      case 'S': time("ss"); break;
      case 'p': case 'P': time("AMPM"); break;
      case 'T': nested("%H:%M:%S"); break;
      case 'R': nested("%H:%M"); break;
      case 'r': nested(f.tFmtAmPm.empty() ? std::string_view("%I:%M:%S %p") : std::string_view(f.tFmtAmPm)); break;
      case 'X': nested(f.tFmt); break;
      case 'n': case 't': literal(" "); break;
      case '%': literal("%"); break;
      case 'Z': case 'z': break;  // time zones have no pattern letter
      default: break;
    }
  }
}

std::vector<DatePiece> ConvertStrftime(std::string_view fmt, const TLocaleFacts& f) {
  std::vector<DatePiece> out;
  ConvertStrftime(fmt, f, out, 0);
  return out;
}

// The one-character literal that first stands between two fields of the given kind.
char FindSeparator(const std::vector<DatePiece>& pieces, DatePiece::Kind kind) {
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    const DatePiece& p = pieces[i];
    if (p.kind == DatePiece::kLiteral && p.text.size() == 1 && pieces[i - 1].kind == kind &&
        pieces[i + 1].kind == kind && p.text[0] != ' ') {
      return p.text[0];
    }
  }
  return 0;
}

void TrimBlankEnds(std::vector<DatePiece>& pieces) {
  auto blank = [](const DatePiece& p) {
    return p.kind == DatePiece::kLiteral && p.text.find_first_not_of(' ') == std::string::npos;
  };
  while (!pieces.empty() && blank(pieces.front())) pieces.erase(pieces.begin());
  while (!pieces.empty() && blank(pieces.back())) pieces.pop_back();
}

// Drops the fields of one kind (all of them, or those with the letters `only`), each with the
// literal just before it, then blank literals at both ends.
void DropFields(std::vector<DatePiece>& pieces, DatePiece::Kind kind, const char* only = nullptr) {
  std::vector<DatePiece> kept;
  for (const DatePiece& p : pieces) {
    if (p.kind == kind && (only == nullptr || p.text == only)) {
      if (!kept.empty() && kept.back().kind == DatePiece::kLiteral) kept.pop_back();
      continue;
    }
    kept.push_back(p);
  }
  TrimBlankEnds(kept);
  pieces = std::move(kept);
}

bool HasField(const std::vector<DatePiece>& pieces) {
  for (const DatePiece& p : pieces) {
    if (p.kind != DatePiece::kLiteral) return true;
  }
  return false;
}

// The pattern in FormatDateTime's letters: the separators become "/" and ":", literal text
// that the letters would take for fields is quoted.
AnsiString JoinPattern(const std::vector<DatePiece>& pieces, const TLocaleFacts& f, char dateSep, char timeSep) {
  AnsiString out;
  for (const DatePiece& p : pieces) {
    if (p.kind != DatePiece::kLiteral) {
      out += p.text;
      continue;
    }
    if (p.text.size() == 1 && dateSep != 0 && p.text[0] == dateSep) {
      out += '/';
      continue;
    }
    if (p.text.size() == 1 && timeSep != 0 && p.text[0] == timeSep) {
      out += ':';
      continue;
    }
    AnsiString text = LocaleText(p.text, f.utf8);
    bool plain = true;
    for (unsigned char c : text) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '"' || c == '\'' || c == '/' || c == ':') plain = false;
    }
    if (plain) out += text;
    else if (text.find('"') == AnsiString::npos) out += "\"" + text + "\"";
    else out += "'" + text + "'";
  }
  return out;
}

bool IsCLocaleName(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

TFormatSettings FormatSettingsFromLocale(const TLocaleFacts& f) {
  TFormatSettings s;
  if (!f.numericIsC) {
    s.DecimalSeparator = SeparatorByte(f.decimalPoint, f.utf8, '.', '.');
    s.ThousandSeparator = SeparatorByte(f.thousandsSep, f.utf8, '\0', '\0');
  }
  if (!f.monetaryIsC) {
    if (!f.currencySymbol.empty()) s.CurrencyString = CurrencySymbol(f);
    if (f.pCsPrecedes != CHAR_MAX) {
      const bool first = f.pCsPrecedes != 0;
      const bool spaced = f.pSepBySpace >= 1 && f.pSepBySpace != CHAR_MAX;
      s.CurrencyFormat = first ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    }
    if (f.nCsPrecedes != CHAR_MAX) s.NegCurrFormat = NegativeCurrencyForm(f.nCsPrecedes, f.nSepBySpace, f.nSignPosn);
    if (f.fracDigits >= 0 && f.fracDigits != CHAR_MAX) s.CurrencyDecimals = std::min(f.fracDigits, 18);
  }
  if (!f.timeIsC) {
    std::vector<DatePiece> shortDate = ConvertStrftime(f.dFmt, f);
    std::vector<DatePiece> longTime = ConvertStrftime(f.tFmt, f);
    std::vector<DatePiece> longDate = ConvertStrftime(f.dTFmt, f);
    const char dateSep = FindSeparator(shortDate, DatePiece::kDate);
    const char timeSep = FindSeparator(longTime, DatePiece::kTime);
    if (dateSep != 0) s.DateSeparator = dateSep;
    if (timeSep != 0) s.TimeSeparator = timeSep;
    TrimBlankEnds(shortDate);
    TrimBlankEnds(longTime);
    if (HasField(shortDate)) s.ShortDateFormat = JoinPattern(shortDate, f, dateSep, timeSep);
    if (HasField(longTime)) {
      s.LongTimeFormat = JoinPattern(longTime, f, dateSep, timeSep);
      std::vector<DatePiece> shortTime = longTime;
      DropFields(shortTime, DatePiece::kTime, "ss");
      s.ShortTimeFormat = JoinPattern(shortTime, f, dateSep, timeSep);
    }
    DropFields(longDate, DatePiece::kTime);
    if (HasField(longDate)) s.LongDateFormat = JoinPattern(longDate, f, dateSep, timeSep);
    s.TimeAMString = LocaleText(f.am, f.utf8);
    s.TimePMString = LocaleText(f.pm, f.utf8);
    for (size_t i = 0; i < 12; ++i) {
      if (!f.mon[i].empty()) s.LongMonthNames[i] = LocaleText(f.mon[i], f.utf8);
      if (!f.abMon[i].empty()) s.ShortMonthNames[i] = LocaleText(f.abMon[i], f.utf8);
    }
    for (size_t i = 0; i < 7; ++i) {
      if (!f.day[i].empty()) s.LongDayNames[i] = LocaleText(f.day[i], f.utf8);
      if (!f.abDay[i].empty()) s.ShortDayNames[i] = LocaleText(f.abDay[i], f.utf8);
    }
  }
  return s;
}

TFormatSettings TFormatSettings::FromProcessLocale() {
  TLocaleFacts f;
  f.numericIsC = IsCLocaleName(std::setlocale(LC_NUMERIC, nullptr));
  f.monetaryIsC = IsCLocaleName(std::setlocale(LC_MONETARY, nullptr));
  f.timeIsC = IsCLocaleName(std::setlocale(LC_TIME, nullptr));
  f.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!f.utf8 && std::strcmp(nl_langinfo(CODESET), "CP1251") != 0) {
    // Neither UTF-8 nor the program's code page: only the C settings are trustworthy.
    f.numericIsC = f.monetaryIsC = f.timeIsC = true;
  }
  const lconv* lc = std::localeconv();
  f.decimalPoint = lc->decimal_point;
  f.thousandsSep = lc->thousands_sep;
  f.currencySymbol = lc->currency_symbol;
  f.intCurrSymbol = lc->int_curr_symbol;
  f.pCsPrecedes = lc->p_cs_precedes;
  f.pSepBySpace = lc->p_sep_by_space;
  f.nCsPrecedes = lc->n_cs_precedes;
  f.nSepBySpace = lc->n_sep_by_space;
  f.nSignPosn = lc->n_sign_posn;
  f.fracDigits = lc->frac_digits;
  f.dFmt = nl_langinfo(D_FMT);
  f.tFmt = nl_langinfo(T_FMT);
  f.tFmtAmPm = nl_langinfo(T_FMT_AMPM);
  f.dTFmt = nl_langinfo(D_T_FMT);
  f.am = nl_langinfo(AM_STR);
  f.pm = nl_langinfo(PM_STR);
  for (int i = 0; i < 12; ++i) {
    f.mon[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(MON_1 + i));
    f.abMon[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(ABMON_1 + i));
  }
  for (int i = 0; i < 7; ++i) {
    f.day[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(DAY_1 + i));
    f.abDay[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(ABDAY_1 + i));
  }
  return FormatSettingsFromLocale(f);
}

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}
