#pragma once
// A value of any kind a field holds or takes: unassigned, null, 32- and 64-bit integers,
// doubles, currency, date-times (the OLE Automation double: days since 30 December 1899,
// time as the fraction), booleans, ANSI text and raw bytes.

#include <cstdint>
#include <string>

#include "platform/core/ansi_string.h"
#include "platform/core/currency.h"

enum class TVarType { varEmpty, varNull, varInteger, varInt64, varDouble, varCurrency, varDate, varBoolean, varString, varBytes };

class Variant {
 public:
  Variant() = default;  // unassigned (varEmpty)
  static Variant Null() { return Variant(TVarType::varNull); }
  static Variant FromInteger(std::int32_t v) { Variant r(TVarType::varInteger); r.i_ = v; return r; }
  static Variant FromInt64(std::int64_t v) { Variant r(TVarType::varInt64); r.i_ = v; return r; }
  static Variant FromDouble(double v) { Variant r(TVarType::varDouble); r.d_ = v; return r; }
  static Variant FromCurrency(Currency v) { Variant r(TVarType::varCurrency); r.i_ = v.scaled; return r; }
  static Variant FromDateTime(double v) { Variant r(TVarType::varDate); r.d_ = v; return r; }
  static Variant FromBoolean(bool v) { Variant r(TVarType::varBoolean); r.i_ = v; return r; }
  static Variant FromString(AnsiString v) { Variant r(TVarType::varString); r.s_ = std::move(v); return r; }
  static Variant FromBytes(std::string v) { Variant r(TVarType::varBytes); r.s_ = std::move(v); return r; }

  TVarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == TVarType::varEmpty; }
  bool IsNull() const { return type_ == TVarType::varNull; }
  bool IsNullOrEmpty() const { return type_ == TVarType::varNull || type_ == TVarType::varEmpty; }

  // Conversions, as the class library's variants make them. A text that does not convert
  // raises EConvertError; null or unassigned raises EConvertError ("Could not convert
  // variant of type (Null) into type ...").
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  double AsDateTime() const;
  bool AsBoolean() const;
  AnsiString AsString() const;  // numbers in the general format of the process settings
  // Raw payload of text and bytes (no conversion).
  const std::string& RawBytes() const { return s_; }

  bool operator==(const Variant& o) const;

 private:
  explicit Variant(TVarType t) : type_(t) {}
  TVarType type_ = TVarType::varEmpty;
  std::int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
};
