/*
 * Implements Variant's conversions and equality. Each conversion switches on the stored kind.
 * Integers, booleans and currency sit in i_, with currency scaled by 10000. Doubles and dates sit
 * in d_, and text and bytes in s_. Conversions that must round go through RoundChecked. Kinds a
 * conversion does not accept, null and unassigned among them, reach CannotConvert, which raises
 * EConvertError naming the source kind. Equality compares payloads within one kind, numbers of
 * different kinds as doubles, and other mixes as text.
 */
#include "platform/data/variant.h"

#include <cmath>
#include <limits>

#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/core/number_format.h"

namespace {

// Gives the kind names that appear in CannotConvert's message; "?" is only reached for a value
// outside the enum.
const char* TypeName(TVarType t) {
  switch (t) {
    case TVarType::varEmpty: return "(Empty)";
    case TVarType::varNull: return "(Null)";
    case TVarType::varInteger: return "Integer";
    case TVarType::varInt64: return "Int64";
    case TVarType::varDouble: return "Double";
    case TVarType::varCurrency: return "Currency";
    case TVarType::varDate: return "Date";
    case TVarType::varBoolean: return "Boolean";
    case TVarType::varString: return "String";
    case TVarType::varBytes: return "Array of Byte";
  }
  return "?";
}

// Being [[noreturn]] lets each conversion's default branch end in this call without a return
// value.
[[noreturn]] void CannotConvert(TVarType from, const char* to) {
  throw EConvertError(Format("Could not convert variant of type %s into type %s", TypeName(from), to));
}

// Rounds to the nearest integer, halves to even, within [lo, hi]; ERangeError outside.
std::int64_t RoundChecked(long double v, long double lo, long double hi) {
  // NaN is refused before rounding because every comparison with NaN is false, so it would
  // otherwise pass the range test below.
  if (std::isnan(v)) throw EInvalidCast();
  long double r = std::nearbyint(v);
  // The range test applies to the rounded value: 2147483647.4 rounds to 2147483647 and passes as
  // an Integer, while 2147483647.6 rounds to 2147483648 and raises ERangeError.
  if (r < lo || r > hi) throw ERangeError();
  return static_cast<std::int64_t>(r);
}

}  // namespace

std::int32_t Variant::AsInteger() const {
  // The 32-bit limits are exact in long double, so the comparisons against i_ and against rounded
  // doubles need no casts.
  constexpr long double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  switch (type_) {
    case TVarType::varInteger: return static_cast<std::int32_t>(i_);
    case TVarType::varInt64:
      // An Int64 outside the 32-bit range raises ERangeError instead of wrapping.
      if (i_ < lo || i_ > hi) throw ERangeError();
      return static_cast<std::int32_t>(i_);
    case TVarType::varDouble:
    case TVarType::varDate: return static_cast<std::int32_t>(RoundChecked(d_, lo, hi));
    // Currency is unscaled before rounding: a scaled 25000 is 2.5, and nearest-even rounding (the
    // default mode) gives 2, while 35000 gives 4.
    case TVarType::varCurrency: return static_cast<std::int32_t>(RoundChecked(i_ / 10000.0L, lo, hi));
    // FromBoolean stores the bool in i_, so it holds 0 or 1.
    case TVarType::varBoolean: return i_ ? 1 : 0;
    case TVarType::varString: return StrToInt(s_);
    default: CannotConvert(type_, "Integer");
  }
}

std::int64_t Variant::AsInt64() const {
  constexpr long double lo = -9223372036854775808.0L, hi = 9223372036854775807.0L;
  switch (type_) {
    case TVarType::varInteger:
    case TVarType::varInt64: return i_;
    case TVarType::varDouble:
    case TVarType::varDate: return RoundChecked(d_, lo, hi);
    case TVarType::varCurrency: return RoundChecked(i_ / 10000.0L, lo, hi);
    case TVarType::varBoolean: return i_ ? 1 : 0;
    case TVarType::varString: return StrToInt64(s_);
    default: CannotConvert(type_, "Int64");
  }
}

double Variant::AsDouble() const {
  switch (type_) {
    case TVarType::varInteger:
    case TVarType::varInt64: return static_cast<double>(i_);
    case TVarType::varDouble:
    case TVarType::varDate: return d_;
    case TVarType::varCurrency: return Currency::FromScaled(i_).ToDouble();
    case TVarType::varBoolean: return i_ ? 1.0 : 0.0;
    case TVarType::varString: return static_cast<double>(StrToFloat(s_));
    default: CannotConvert(type_, "Double");
  }
}

Currency Variant::AsCurrency() const {
  switch (type_) {
    case TVarType::varCurrency: return Currency::FromScaled(i_);
    case TVarType::varInteger:
    case TVarType::varInt64: return Currency::FromDouble(static_cast<long double>(i_));
    case TVarType::varDouble:
    case TVarType::varDate: return Currency::FromDouble(d_);
    // A true value becomes scaled 10000, which is a currency of 1.
    case TVarType::varBoolean: return Currency::FromScaled(i_ ? 10000 : 0);
    case TVarType::varString: return StrToCurr(s_);
    default: CannotConvert(type_, "Currency");
  }
}

double Variant::AsDateTime() const {
  switch (type_) {
    // Text is parsed as a date-time, and a boolean is refused. Every other kind goes through
    // AsDouble, so a null here raises with "Double" as the target name.
    case TVarType::varString: return StrToDateTime(s_);
    case TVarType::varBoolean: CannotConvert(type_, "Date");
    default: return AsDouble();
  }
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case TVarType::varBoolean:
    case TVarType::varInteger:
    case TVarType::varInt64:
    case TVarType::varCurrency: return i_ != 0;
    case TVarType::varDouble:
    case TVarType::varDate: return d_ != 0;
    case TVarType::varString:
      // "True" and "False" match regardless of letter case. Any other text must parse as a number,
      // and a nonzero number is true.
      if (AnsiSameText(s_, "True")) return true;
      if (AnsiSameText(s_, "False")) return false;
      return StrToFloat(s_) != 0;
    default: CannotConvert(type_, "Boolean");
  }
}

AnsiString Variant::AsString() const {
  switch (type_) {
    case TVarType::varEmpty:
    // Unlike every other conversion, null and unassigned give an empty text instead of raising.
    case TVarType::varNull: return {};
    case TVarType::varInteger:
    case TVarType::varInt64: return IntToStr(i_);
    case TVarType::varDouble: return FloatToStr(d_);
    case TVarType::varCurrency: return CurrToStr(Currency::FromScaled(i_));
    case TVarType::varDate: return DateTimeToStr(d_);
    case TVarType::varBoolean: return i_ ? "True" : "False";
    case TVarType::varString:
    case TVarType::varBytes: return s_;
  }
  return {};
}

bool Variant::operator==(const Variant& o) const {
  // Within one kind the payloads are compared directly, so two nulls are equal and two unassigned
  // values are equal.
  if (type_ == o.type_) {
    switch (type_) {
      case TVarType::varEmpty:
      case TVarType::varNull: return true;
      case TVarType::varDouble:
      case TVarType::varDate: return d_ == o.d_;
      case TVarType::varString:
      case TVarType::varBytes: return s_ == o.s_;
      // Integer, Int64, Currency and Boolean compare i_; currency therefore compares its scaled
      // value.
      default: return i_ == o.i_;
    }
  }
  // A null or unassigned value never equals a value of another kind, so null and unassigned
  // differ.
  if (IsNullOrEmpty() || o.IsNullOrEmpty()) return false;
  auto numeric = [](TVarType t) {
    return t == TVarType::varInteger || t == TVarType::varInt64 || t == TVarType::varDouble ||
           t == TVarType::varCurrency || t == TVarType::varDate;
  };
  // Numbers of different kinds compare as doubles. FromInteger(2) equals a currency of 2 (scaled
  // 20000), and a date equals a double with the same value.
  if (numeric(type_) && numeric(o.type_)) return AsDouble() == o.AsDouble();
  // Other mixes compare by text. FromBoolean(true) equals FromString("True"), and FromInteger(5)
  // equals FromString("5").
  return AsString() == o.AsString();
}
