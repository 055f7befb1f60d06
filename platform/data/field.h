#pragma once
// TField and its classes: one field of a data set, read and written at the data set's
// current record (or its edit buffer while editing or inserting).
//
// Each class gives the kinds of value it can; asking a field for a kind it cannot give
// raises EDatabaseError "Cannot access field '<name>' as type <kind>". A text that does not
// convert to the field's type raises EConvertError. Assigning an empty text to a non-text
// field clears it (null). Texts are ANSI (CP1251).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/ansi_string.h"
#include "platform/core/currency.h"
#include "platform/core/graphics.h"
#include "platform/data/field_type.h"
#include "platform/data/variant.h"

class TDataSet;

class TField {
 public:
  TField(TFieldType type, const AnsiString& fieldName);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;
  virtual ~TField() = default;

  // ---- description ----
  AnsiString FieldName;
  AnsiString DisplayLabel;  // empty: the display name is FieldName
  const AnsiString& DisplayName() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
  TFieldType DataType() const { return dataType_; }
  TFieldKind FieldKind = fkData;
  int FieldNo() const { return fieldNo_; }  // the storage column; -1 for lookup fields
  int Size = 0;
  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  TAlignment Alignment;  // numbers right-aligned, everything else left
  int DisplayWidth = 0;
  // Lookup fields.
  AnsiString KeyFields;
  TDataSet* LookupDataSet = nullptr;
  AnsiString LookupKeyFields;
  AnsiString LookupResultField;

  TDataSet* DataSet() const { return dataSet_; }

  // ---- value ----
  bool IsNull() const;
  void Clear();  // sets null
  Variant Value() const;
  // Assigns any kind of value: null clears, unassigned changes nothing, the rest go through
  // the matching As... setter.
  void SetValue(const Variant& value);

  AnsiString AsString() const { return GetAsString(); }
  void SetAsString(const AnsiString& v) { SetAsStringImpl(v); }
  std::int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(std::int32_t v) { SetAsIntegerImpl(v); }
  std::int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(std::int64_t v) { SetAsLargeIntImpl(v); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double v) { SetAsFloatImpl(v); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(Currency v) { SetAsCurrencyImpl(v); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool v) { SetAsBooleanImpl(v); }
  double AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(double v) { SetAsDateTimeImpl(v); }

  // The text the grid shows for the value (display formats applied); empty when null.
  AnsiString DisplayText() const { return GetText(true); }
  // The text for editing.
  AnsiString Text() const { return GetText(false); }

  // Whether the value may be changed: not read-only, a data field (or a lookup field whose
  // key fields may change), and the data set can be modified.
  bool CanModify() const;

 protected:
  virtual AnsiString GetAsString() const;
  virtual void SetAsStringImpl(const AnsiString& v);
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsIntegerImpl(std::int32_t v);
  virtual std::int64_t GetAsLargeInt() const;
  virtual void SetAsLargeIntImpl(std::int64_t v);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatImpl(double v);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrencyImpl(Currency v);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanImpl(bool v);
  virtual double GetAsDateTime() const;
  virtual void SetAsDateTimeImpl(double v);
  virtual AnsiString GetText(bool display) const;

  [[noreturn]] void AccessError(const char* typeName) const;
  // The stored value and its storage.
  Variant Data() const;
  void SetData(Variant v);

 private:
  friend class TDataSet;
  TFieldType dataType_;
  TDataSet* dataSet_ = nullptr;
  int fieldNo_ = -1;
};

// ---- text ----
class TStringField : public TField {
 public:
  explicit TStringField(const AnsiString& name, TFieldType type = ftString) : TField(type, name) {}

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t v) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t v) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double v) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanImpl(bool v) override;
  double GetAsDateTime() const override;
  void SetAsDateTimeImpl(double v) override;
};
class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(const AnsiString& name) : TStringField(name, ftWideString) {}
};
class TGuidField : public TStringField {
 public:
  explicit TGuidField(const AnsiString& name) : TStringField(name, ftGuid) { Size = 38; }
};

// ---- numbers ----
class TNumericField : public TField {
 public:
  using TField::TField;
  AnsiString DisplayFormat;  // a FormatFloat pattern; empty: the field's own conversion
  AnsiString EditFormat;
};

// Integer fields (ftSmallint, ftInteger, ftWord, ftAutoInc): 32-bit values within the
// type's range.
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(const AnsiString& name, TFieldType type = ftInteger);
  std::int64_t MinValue, MaxValue;

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t v) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t v) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double v) override;
  AnsiString GetText(bool display) const override;
};
class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(const AnsiString& name) : TIntegerField(name, ftSmallint) {}
};
class TWordField : public TIntegerField {
 public:
  explicit TWordField(const AnsiString& name) : TIntegerField(name, ftWord) {}
};
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(const AnsiString& name) : TIntegerField(name, ftAutoInc) {}
};

class TLargeintField : public TNumericField {
 public:
  explicit TLargeintField(const AnsiString& name) : TNumericField(ftLargeint, name) {}

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t v) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t v) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double v) override;
  AnsiString GetText(bool display) const override;
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(const AnsiString& name, TFieldType type = ftFloat) : TNumericField(type, name) {}
  bool currency = false;  // display in the currency format
  int Precision = 15;     // significant digits of the general and currency formats

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t v) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t v) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double v) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyImpl(Currency v) override;
  AnsiString GetText(bool display) const override;
};
class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(const AnsiString& name) : TFloatField(name, ftCurrency) { currency = true; }
};

// Fixed-point decimals held exactly as Currency (four decimal places).
class TBCDField : public TNumericField {
 public:
  explicit TBCDField(const AnsiString& name, TFieldType type = ftBCD) : TNumericField(type, name) {}
  bool currency = false;
  int Precision = 0;

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t v) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t v) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double v) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyImpl(Currency v) override;
  AnsiString GetText(bool display) const override;
};
class TFMTBCDField : public TBCDField {
 public:
  explicit TFMTBCDField(const AnsiString& name) : TBCDField(name, ftFMTBcd) {}
};

// ---- booleans ----
class TBooleanField : public TField {
 public:
  explicit TBooleanField(const AnsiString& name) : TField(ftBoolean, name) {}
  AnsiString DisplayValues = "True;False";  // the texts for true and for false

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanImpl(bool v) override;
  AnsiString GetText(bool display) const override;
};

// ---- dates and times: the OLE Automation double ----
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(const AnsiString& name, TFieldType type = ftDateTime) : TField(type, name) {}
  AnsiString DisplayFormat;  // a FormatDateTime pattern; empty: the field's default

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double v) override;
  double GetAsDateTime() const override;
  void SetAsDateTimeImpl(double v) override;
  AnsiString GetText(bool display) const override;
};
class TDateField : public TDateTimeField {
 public:
  explicit TDateField(const AnsiString& name) : TDateTimeField(name, ftDate) {}
};
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(const AnsiString& name) : TDateTimeField(name, ftTime) {}
};

// ---- bytes, blobs and memos: the value is the raw bytes (a memo's are its ANSI text) ----
class TBinaryField : public TField {
 public:
  using TField::TField;

 protected:
  AnsiString GetAsString() const override;
  void SetAsStringImpl(const AnsiString& v) override;
  AnsiString GetText(bool display) const override;  // "(BYTES)"-style description
};
class TBytesField : public TBinaryField {
 public:
  explicit TBytesField(const AnsiString& name, TFieldType type = ftBytes) : TBinaryField(type, name) {}
};
class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(const AnsiString& name) : TBytesField(name, ftVarBytes) {}
};
class TBlobField : public TBinaryField {
 public:
  explicit TBlobField(const AnsiString& name, TFieldType type = ftBlob) : TBinaryField(type, name) {}
};
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(const AnsiString& name, TFieldType type = ftMemo) : TBlobField(name, type) {}

 protected:
  AnsiString GetText(bool display) const override;  // the text itself
};

// A field of the class the type calls for.
std::unique_ptr<TField> CreateField(TFieldType type, const AnsiString& name);
