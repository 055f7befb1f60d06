#pragma once
// Text conversions of numbers as the data layer shows and reads them, under the locale's
// separators and currency format (TFormatSettings, format_settings.h): the real formats of
// FloatToStrF (general, exponent, fixed, number, currency), the FormatFloat pattern language,
// exact Currency conversions, and the parsing of integers, reals and currency values with
// their conversion errors.
//
// All text is AnsiString (CP1251 bytes). Error messages are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/ansi_string.h"
#include "platform/core/currency.h"
#include "platform/core/format_settings.h"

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
