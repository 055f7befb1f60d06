/*
 * Fields hold no values of their own: reads go through Data() to the data set's GetFieldValue, and
 * writes go through SetData to SetFieldValue, which decides which record is addressed. Each
 * subclass converts between its stored Variant and the typed accessors. Conversions a type does
 * not support reach the TField versions, which raise "Cannot access field". GetText turns a value
 * into grid text, using DisplayFormat when displaying and EditFormat when editing. CreateField
 * picks the subclass for a field definition's type and raises for the types it does not list.
 */
#include "platform/data/field.h"

#include <cmath>
#include <limits>

#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/core/number_format.h"
#include "platform/data/data_set.h"

namespace {

// Numeric types are right-justified by the TField constructor. Every other type is left-justified.
bool IsNumericType(TFieldType t) {
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

std::int32_t RoundToInt32(double v) {
  if (std::isnan(v)) throw EInvalidCast();
  double r = std::nearbyint(v);
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max()) throw ERangeError();
  return static_cast<std::int32_t>(r);
}

std::int64_t RoundToInt64(long double v) {
  if (std::isnan(v)) throw EInvalidCast();
  long double r = std::nearbyint(v);
  // The bounds are -2^63 and 2^63, written as long doubles. The upper bound is excluded because
  // 2^63 itself does not fit in int64.
  if (r < -9223372036854775808.0L || r >= 9223372036854775808.0L) throw ERangeError();
  return static_cast<std::int64_t>(r);
}

}  // namespace

// ---- TField ----------------------------------------------------------------------------

TField::TField(TFieldType type, const AnsiString& fieldName)
    : FieldName(fieldName), Alignment(IsNumericType(type) ? taRightJustify : taLeftJustify), dataType_(type) {}

// Raises when the field is not attached to a data set. IsNull instead reports true in that case.
Variant TField::Data() const {
  if (!dataSet_) throw EDatabaseError("Field '" + AnsiToUtf8(FieldName) + "' has no dataset");
  return dataSet_->GetFieldValue(*this);
}

void TField::SetData(Variant v) {
  if (!dataSet_) throw EDatabaseError("Field '" + AnsiToUtf8(FieldName) + "' has no dataset");
  dataSet_->SetFieldValue(*this, std::move(v));
}

bool TField::IsNull() const { return dataSet_ ? dataSet_->IsFieldNull(*this) : true; }
void TField::Clear() { SetData(Variant::Null()); }
Variant TField::Value() const { return Data(); }

// Dispatches on the Variant's type to the matching typed setter, so each subclass applies its own
// conversion and range rules. An empty Variant leaves the field unchanged, while a null one clears
// it.
void TField::SetValue(const Variant& v) {
  switch (v.Type()) {
    case TVarType::varEmpty: return;
    case TVarType::varNull: Clear(); return;
    case TVarType::varInteger: SetAsInteger(v.AsInteger()); return;
    case TVarType::varInt64: SetAsLargeInt(v.AsInt64()); return;
    case TVarType::varDouble: SetAsFloat(v.AsDouble()); return;
    case TVarType::varCurrency: SetAsCurrency(v.AsCurrency()); return;
    case TVarType::varDate: SetAsDateTime(v.AsDateTime()); return;
    case TVarType::varBoolean: SetAsBoolean(v.AsBoolean()); return;
    case TVarType::varString:
    case TVarType::varBytes: SetAsString(v.RawBytes()); return;
  }
}

// A field is only modifiable when it and its data set are both modifiable. A lookup field is
// modifiable only through its key field: it needs KeyFields to name a field of this data set that
// can itself be modified. Other field kinds never can.
bool TField::CanModify() const {
  if (ReadOnly || !dataSet_ || !dataSet_->CanModify()) return false;
  switch (FieldKind) {
    case fkData: return true;
    case fkLookup: {
      if (KeyFields.empty()) return false;
      TField* key = dataSet_->FindField(KeyFields);
      return key && key->CanModify();
    }
    default: return false;
  }
}

// Throws on every path. The base accessors below rely on this and return no value after calling
// it.
void TField::AccessError(const char* typeName) const {
  throw EDatabaseError("Cannot access field '" + AnsiToUtf8(FieldName) + "' as type " + typeName);
}

AnsiString TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringImpl(const AnsiString&) { AccessError("String"); }
std::int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerImpl(std::int32_t) { AccessError("Integer"); }
std::int64_t TField::GetAsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeIntImpl(std::int64_t) { AccessError("LargeInt"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatImpl(double) { AccessError("Float"); }
// Currency conversion goes through the float accessors, so a type that supports only floats still
// converts to and from Currency.
Currency TField::GetAsCurrency() const { return Currency::FromDouble(GetAsFloat()); }
void TField::SetAsCurrencyImpl(Currency v) { SetAsFloat(v.ToDouble()); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanImpl(bool) { AccessError("Boolean"); }
double TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeImpl(double) { AccessError("DateTime"); }
// A null field shows as empty text. Otherwise the text is the string conversion, which raises for
// types without one.
AnsiString TField::GetText(bool) const { return IsNull() ? AnsiString() : GetAsString(); }

// ---- TStringField ----------------------------------------------------------------------

AnsiString TStringField::GetAsString() const {
  // A detached field reads as empty text. Non-data fields (such as lookups) are read through
  // Data() as a Variant. Data fields get the stored ANSI text directly through GetFieldText, with
  // no Variant conversion.
  if (!DataSet()) return {};
  if (FieldKind != fkData) return Data().AsString();
  return AnsiString(DataSet()->GetFieldText(*this));
}
void TStringField::SetAsStringImpl(const AnsiString& v) { SetData(Variant::FromString(v)); }
std::int32_t TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsIntegerImpl(std::int32_t v) { SetAsString(IntToStr(v)); }
std::int64_t TStringField::GetAsLargeInt() const { return StrToInt64(GetAsString()); }
void TStringField::SetAsLargeIntImpl(std::int64_t v) { SetAsString(IntToStr(v)); }
double TStringField::GetAsFloat() const { return static_cast<double>(StrToFloat(GetAsString())); }
void TStringField::SetAsFloatImpl(double v) { SetAsString(FloatToStr(v)); }
// Only the first character counts: "True", "yes" and "t" give true. Empty text and anything else
// give false, which matches the "T"/"F" that SetAsBoolean writes.
bool TStringField::GetAsBoolean() const {
  AnsiString s = GetAsString();
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}
void TStringField::SetAsBooleanImpl(bool v) { SetAsString(v ? "T" : "F"); }
double TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTimeImpl(double v) { SetAsString(DateTimeToStr(v)); }

// ---- TIntegerField ---------------------------------------------------------------------

TIntegerField::TIntegerField(const AnsiString& name, TFieldType type) : TNumericField(type, name) {
  // The allowed range depends on the type. For example, a ftWord field given -1 raises an error
  // quoting the range 0 to 65535; every other type gets the full int32 range.
  switch (type) {
    case ftSmallint: MinValue = -32768; MaxValue = 32767; break;
    case ftWord: MinValue = 0; MaxValue = 65535; break;
    default: MinValue = std::numeric_limits<std::int32_t>::min(); MaxValue = std::numeric_limits<std::int32_t>::max();
  }
}

AnsiString TIntegerField::GetAsString() const { return IsNull() ? AnsiString() : IntToStr(GetAsInteger()); }
// Empty text clears the field. The text is parsed as int64 first so that a number beyond int32
// raises EConvertError, not an overflow. A value within int32 still goes through the
// MinValue/MaxValue check in SetAsLargeInt.
void TIntegerField::SetAsStringImpl(const AnsiString& v) {
  if (v.empty()) {
    Clear();
    return;
  }
  std::int64_t n = StrToInt64(v);
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
    throw EConvertError("'" + AnsiToUtf8(v) + "' is not a valid integer value");
  }
  SetAsLargeInt(n);
}
std::int32_t TIntegerField::GetAsInteger() const {
  Variant v = Data();
  // Null reads as 0, so IsNull is the only way to tell a null from a stored zero.
  return v.IsNullOrEmpty() ? 0 : v.AsInteger();
}
void TIntegerField::SetAsIntegerImpl(std::int32_t v) { SetAsLargeInt(v); }
std::int64_t TIntegerField::GetAsLargeInt() const { return GetAsInteger(); }
void TIntegerField::SetAsLargeIntImpl(std::int64_t v) {
  // Every integer setter, including the float and string ones, ends here. This makes
  // MinValue/MaxValue the single range check before the value is narrowed to int32.
  if (v < MinValue || v > MaxValue) {
    throw EDatabaseError(Format("%lld is not a valid value for field '%s'. The allowed range is %lld to %lld",
                                static_cast<long long>(v), AnsiToUtf8(FieldName).c_str(),
                                static_cast<long long>(MinValue), static_cast<long long>(MaxValue)));
  }
  SetData(Variant::FromInteger(static_cast<std::int32_t>(v)));
}
double TIntegerField::GetAsFloat() const { return GetAsInteger(); }
void TIntegerField::SetAsFloatImpl(double v) { SetAsLargeInt(RoundToInt64(v)); }
AnsiString TIntegerField::GetText(bool display) const {
  if (IsNull()) return {};
  // DisplayFormat applies when the text is for display, and EditFormat when it is for editing. An
  // empty pattern gives the plain decimal form.
  const AnsiString& pattern = display ? DisplayFormat : EditFormat;
  std::int32_t v = GetAsInteger();
  return pattern.empty() ? IntToStr(v) : FormatFloat(pattern, v);
}

// ---- TLargeintField --------------------------------------------------------------------

AnsiString TLargeintField::GetAsString() const { return IsNull() ? AnsiString() : IntToStr(GetAsLargeInt()); }
void TLargeintField::SetAsStringImpl(const AnsiString& v) {
  if (v.empty()) Clear();
  else SetAsLargeInt(StrToInt64(v));
}
// A value outside int32 raises ERangeError; for example, 3000000000 cannot be read as Integer.
std::int32_t TLargeintField::GetAsInteger() const {
  std::int64_t v = GetAsLargeInt();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) throw ERangeError();
  return static_cast<std::int32_t>(v);
}
void TLargeintField::SetAsIntegerImpl(std::int32_t v) { SetAsLargeInt(v); }
std::int64_t TLargeintField::GetAsLargeInt() const {
  Variant v = Data();
  return v.IsNullOrEmpty() ? 0 : v.AsInt64();
}
void TLargeintField::SetAsLargeIntImpl(std::int64_t v) { SetData(Variant::FromInt64(v)); }
double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }
void TLargeintField::SetAsFloatImpl(double v) { SetAsLargeInt(RoundToInt64(v)); }
AnsiString TLargeintField::GetText(bool display) const {
  if (IsNull()) return {};
  const AnsiString& pattern = display ? DisplayFormat : EditFormat;
  std::int64_t v = GetAsLargeInt();
  return pattern.empty() ? IntToStr(v) : FormatFloat(pattern, static_cast<long double>(v));
}

// ---- TFloatField -----------------------------------------------------------------------

AnsiString TFloatField::GetAsString() const { return IsNull() ? AnsiString() : FloatToStr(GetAsFloat()); }
void TFloatField::SetAsStringImpl(const AnsiString& v) {
  if (v.empty()) Clear();
  else SetAsFloat(static_cast<double>(StrToFloat(v)));
}
std::int32_t TFloatField::GetAsInteger() const { return RoundToInt32(GetAsFloat()); }
void TFloatField::SetAsIntegerImpl(std::int32_t v) { SetAsFloat(v); }
std::int64_t TFloatField::GetAsLargeInt() const { return RoundToInt64(GetAsFloat()); }
void TFloatField::SetAsLargeIntImpl(std::int64_t v) { SetAsFloat(static_cast<double>(v)); }
double TFloatField::GetAsFloat() const {
  Variant v = Data();
  return v.IsNullOrEmpty() ? 0.0 : v.AsDouble();
}
void TFloatField::SetAsFloatImpl(double v) { SetData(Variant::FromDouble(v)); }
Currency TFloatField::GetAsCurrency() const { return Currency::FromDouble(GetAsFloat()); }
void TFloatField::SetAsCurrencyImpl(Currency v) { SetAsFloat(v.ToDouble()); }
// A format pattern takes precedence. Without one, a currency field is shown in currency form when
// displayed and in fixed form when edited, both with the settings' currency decimals. Any other
// float uses the general form at Precision digits.
AnsiString TFloatField::GetText(bool display) const {
  if (IsNull()) return {};
  double v = GetAsFloat();
  const AnsiString& pattern = display ? DisplayFormat : EditFormat;
  if (!pattern.empty()) return FormatFloat(pattern, v);
  if (currency) {
    return display ? FloatToStrF(v, TFloatFormat::ffCurrency, Precision, FormatSettings().CurrencyDecimals)
                   : FloatToStrF(v, TFloatFormat::ffFixed, Precision, FormatSettings().CurrencyDecimals);
  }
  return FloatToStrF(v, TFloatFormat::ffGeneral, Precision, 0);
}

// ---- TBCDField -------------------------------------------------------------------------

AnsiString TBCDField::GetAsString() const { return IsNull() ? AnsiString() : CurrToStr(GetAsCurrency()); }
// Empty text clears the field. Any other text is parsed as a Currency value, never as a float.
void TBCDField::SetAsStringImpl(const AnsiString& v) {
  if (v.empty()) Clear();
  else SetAsCurrency(StrToCurr(v));
}
std::int32_t TBCDField::GetAsInteger() const { return RoundToInt32(GetAsCurrency().ToDouble()); }
// Widening to int64 before multiplying keeps the product from overflowing int32 for large inputs
// such as 2147483647.
void TBCDField::SetAsIntegerImpl(std::int32_t v) { SetAsCurrency(Currency::FromScaled(std::int64_t{v} * 10000)); }
std::int64_t TBCDField::GetAsLargeInt() const { return RoundToInt64(GetAsCurrency().ToLongDouble()); }
void TBCDField::SetAsLargeIntImpl(std::int64_t v) { SetAsCurrency(Currency::FromDouble(static_cast<long double>(v))); }
double TBCDField::GetAsFloat() const { return GetAsCurrency().ToDouble(); }
void TBCDField::SetAsFloatImpl(double v) { SetAsCurrency(Currency::FromDouble(v)); }
Currency TBCDField::GetAsCurrency() const {
  Variant v = Data();
  return v.IsNullOrEmpty() ? Currency{} : v.AsCurrency();
}
void TBCDField::SetAsCurrencyImpl(Currency v) { SetData(Variant::FromCurrency(v)); }
AnsiString TBCDField::GetText(bool display) const {
  if (IsNull()) return {};
  Currency v = GetAsCurrency();
  const AnsiString& pattern = display ? DisplayFormat : EditFormat;
  // A pattern is applied with FormatCurr to the Currency value itself, so there is no round trip
  // through double.
  if (!pattern.empty()) return FormatCurr(pattern, v);
  if (currency) {
    return CurrToStrF(v, display ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed, FormatSettings().CurrencyDecimals);
  }
  return CurrToStr(v);
}

// ---- TBooleanField ---------------------------------------------------------------------

namespace {
// Splits DisplayValues at its first ';'. The part before it is the true text and the part after it
// is the false text. For example, "Yes;No" gives "Yes" or "No". Without a ';', the whole string is
// the true text and false shows as empty.
AnsiString BooleanText(const AnsiString& displayValues, bool value) {
  size_t semi = displayValues.find(';');
  if (semi == AnsiString::npos) return value ? displayValues : AnsiString();
  return value ? displayValues.substr(0, semi) : displayValues.substr(semi + 1);
}
}  // namespace

AnsiString TBooleanField::GetAsString() const { return IsNull() ? AnsiString() : BooleanText(DisplayValues, GetAsBoolean()); }
void TBooleanField::SetAsStringImpl(const AnsiString& v) {
  if (v.empty()) {
    Clear();
    return;
  }
  // A text that begins one of the two display values (letter case ignored) names it.
  for (bool candidate : {false, true}) {
    AnsiString text = BooleanText(DisplayValues, candidate);
    if (!text.empty() && AnsiSameText(text.substr(0, v.size()), v)) {
      SetAsBoolean(candidate);
      return;
    }
  }
  // Text that matches neither display value raises an error instead of storing a default.
  throw EDatabaseError("'" + AnsiToUtf8(v) + "' is not a valid boolean value for field '" + AnsiToUtf8(FieldName) + "'");
}
bool TBooleanField::GetAsBoolean() const {
  Variant v = Data();
  return v.IsNullOrEmpty() ? false : v.AsBoolean();
}
void TBooleanField::SetAsBooleanImpl(bool v) { SetData(Variant::FromBoolean(v)); }
AnsiString TBooleanField::GetText(bool) const { return GetAsString(); }

// ---- TDateTimeField --------------------------------------------------------------------

AnsiString TDateTimeField::GetAsString() const { return GetText(false); }
void TDateTimeField::SetAsStringImpl(const AnsiString& v) {
  if (v.empty()) {
    Clear();
    return;
  }
  // The parser matches the field's type, so a ftDate field expects a date alone and a ftTime field
  // a time alone.
  switch (DataType()) {
    case ftDate: SetAsDateTime(StrToDate(v)); break;
    case ftTime: SetAsDateTime(StrToTime(v)); break;
    default: SetAsDateTime(StrToDateTime(v));
  }
}
double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloatImpl(double v) { SetAsDateTime(v); }
double TDateTimeField::GetAsDateTime() const {
  Variant v = Data();
  return v.IsNullOrEmpty() ? 0.0 : v.AsDateTime();
}
void TDateTimeField::SetAsDateTimeImpl(double v) { SetData(Variant::FromDateTime(v)); }
AnsiString TDateTimeField::GetText(bool display) const {
  if (IsNull()) return {};
  double v = GetAsDateTime();
  // DisplayFormat is used only when displaying. Editing always uses the standard date, time or
  // date-time text for the field's type.
  if (display && !DisplayFormat.empty()) return FormatDateTime(DisplayFormat, v);
  switch (DataType()) {
    case ftDate: return DateToStr(v);
    case ftTime: return TimeToStr(v);
    default: return DateTimeToStr(v);
  }
}

// ---- binary, blobs, memos --------------------------------------------------------------

AnsiString TBinaryField::GetAsString() const {
  // The raw bytes are returned unchanged as an AnsiString. Null reads as empty.
  Variant v = Data();
  return v.IsNullOrEmpty() ? AnsiString() : v.RawBytes();
}
void TBinaryField::SetAsStringImpl(const AnsiString& v) {
  // Memo types store the text as a string Variant, and every other binary type stores it as bytes.
  SetData(DataType() == ftMemo || DataType() == ftFmtMemo ? Variant::FromString(v) : Variant::FromBytes(v));
}
AnsiString TBinaryField::GetText(bool) const {
  // Raw bytes are not text: the grid shows what kind of value is there, in capitals when
  // there is one.
  AnsiString desc = AnsiString("(") + FieldTypeName(DataType()) + ")";
  // The text is the type name in parentheses: lower case when null, upper case when a value is
  // present.
  return IsNull() ? AnsiLowerCase(desc) : AnsiUpperCase(desc);
}
// Memo fields show their text itself rather than the type name that TBinaryField::GetText gives.
AnsiString TMemoField::GetText(bool) const { return GetAsString(); }

// ---- construction by type --------------------------------------------------------------

std::unique_ptr<TField> CreateField(TFieldType type, const AnsiString& name) {
  // Several types share one class and pass the type on so the field keeps it:
  // ftString/ftFixedChar, ftDateTime/ftTimeStamp, the memo types and the blob types. Types not
  // listed raise EDatabaseError naming the field and its type.
  switch (type) {
    case ftString:
    case ftFixedChar: return std::make_unique<TStringField>(name, type);
    case ftWideString: return std::make_unique<TWideStringField>(name);
    case ftGuid: return std::make_unique<TGuidField>(name);
    case ftSmallint: return std::make_unique<TSmallintField>(name);
    case ftInteger: return std::make_unique<TIntegerField>(name);
    case ftWord: return std::make_unique<TWordField>(name);
    case ftAutoInc: return std::make_unique<TAutoIncField>(name);
    case ftLargeint: return std::make_unique<TLargeintField>(name);
    case ftFloat: return std::make_unique<TFloatField>(name);
    case ftCurrency: return std::make_unique<TCurrencyField>(name);
    case ftBCD: return std::make_unique<TBCDField>(name);
    case ftFMTBcd: return std::make_unique<TFMTBCDField>(name);
    case ftBoolean: return std::make_unique<TBooleanField>(name);
    case ftDate: return std::make_unique<TDateField>(name);
    case ftTime: return std::make_unique<TTimeField>(name);
    case ftDateTime:
    case ftTimeStamp: return std::make_unique<TDateTimeField>(name, type);
    case ftBytes: return std::make_unique<TBytesField>(name);
    case ftVarBytes: return std::make_unique<TVarBytesField>(name);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return std::make_unique<TMemoField>(name, type);
    case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
      return std::make_unique<TBlobField>(name, type);
    default:
      throw EDatabaseError(Format("Field '%s' is of an unsupported type (%s)", AnsiToUtf8(name).c_str(), FieldTypeName(type)));
  }
}
