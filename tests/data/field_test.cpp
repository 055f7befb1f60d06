/*
 * Tests field conversions, their error texts and display formatting. The Fields fixture opens a
 * memory data set with one field per type, each named by FieldTypeName, and appends a record so
 * every setter has one to write to. It saves the global format settings, installs default ones and
 * restores the saved ones in TearDown, so a test that changes separators cannot leak into the
 * next. ErrorOf runs a call and returns the message of an exception of type E.
 */
#include "platform/data/field.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/exceptions.h"
#include "platform/core/number_format.h"
#include "platform/data/mem_data_set.h"

namespace {

// A one-record data set with a field of every class, in edit state, under US settings.
class Fields : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = FormatSettings();
    // The expected texts below assume these defaults, such as a '.' decimal point and a '$'
    // currency format.
    FormatSettings() = TFormatSettings();
    for (TFieldType t : {ftSmallint, ftInteger, ftLargeint, ftFloat, ftCurrency, ftBCD, ftBoolean, ftString,
                         ftWideString, ftDateTime, ftDate, ftMemo, ftBytes}) {
      ds_.AddFieldDef(FieldTypeName(t), t);
    }
    ds_.Open();
    ds_.Append();
  }
  void TearDown() override { FormatSettings() = saved_; }
  TField& F(TFieldType t) { return ds_.FieldByName(FieldTypeName(t)); }

  TMemDataSet ds_;
  TFormatSettings saved_;
};

// Exceptions of any other type propagate out of ErrorOf and fail the test.
template <class E>
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST_F(Fields, ConversionErrorsHaveTheClassLibrarysTexts) {
  EXPECT_EQ(ErrorOf<EConvertError>([&] { F(ftInteger).SetAsString("abc"); }), "'abc' is not a valid integer value");
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { F(ftSmallint).SetAsString("40000"); }),
            "40000 is not a valid value for field 'SmallInt'. The allowed range is -32768 to 32767");
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { F(ftInteger).AsBoolean(); }), "Cannot access field 'Integer' as type Boolean");
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { F(ftBoolean).AsInteger(); }), "Cannot access field 'Boolean' as type Integer");
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { F(ftBoolean).SetAsString("x"); }),
            "'x' is not a valid boolean value for field 'Boolean'");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { F(ftFloat).SetAsString("1e"); }), "'1e' is not a valid floating point value");
  // A string field parses its text only when read as an integer, so the second call raises.
  EXPECT_EQ(ErrorOf<EConvertError>([&] { F(ftString).SetAsString("x"); F(ftString).AsInteger(); }),
            "'x' is not a valid integer value");
}

TEST_F(Fields, TextsConvertToEachFieldsTypeAndBack) {
  struct Case { TFieldType type; const char* in; const char* out; };
  const Case cases[] = {
      {ftInteger, " -12", "-12"},
      {ftLargeint, "-9223372036854775808", "-9223372036854775808"},
      {ftFloat, "1.5", "1.5"},
      {ftFloat, "0.1", "0.1"},
      {ftBCD, "-922337203685477.5808", "-922337203685477.5808"},
      {ftBoolean, "t", "True"},
      {ftBoolean, "FALSE", "False"},
      {ftString, "as is ", "as is "},
      {ftMemo, "line\r\nline", "line\r\nline"},
  };
  for (const Case& c : cases) {
    F(c.type).SetAsString(c.in);
    EXPECT_EQ(F(c.type).AsString(), c.out) << FieldTypeName(c.type);
  }
  F(ftBytes).SetAsString(std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(F(ftBytes).AsString(), std::string("\x00\x01\xFF", 3));
  // Byte fields show a placeholder, not their content.
  EXPECT_EQ(F(ftBytes).DisplayText(), "(BYTES)");
  for (TFieldType t : {ftInteger, ftFloat, ftBCD, ftBoolean, ftDateTime}) {
    F(t).SetAsString("");
    EXPECT_TRUE(F(t).IsNull()) << FieldTypeName(t);  // an empty text clears a non-text field
  }
}

TEST_F(Fields, DecimalCommaSettingsStillReadAPoint) {
  FormatSettings().DecimalSeparator = ',';
  F(ftFloat).SetAsString("2,25");
  EXPECT_DOUBLE_EQ(F(ftFloat).AsFloat(), 2.25);
  // Text with a point is still read, but it is shown with the comma from the settings.
  F(ftFloat).SetAsString("2.5");
  EXPECT_EQ(F(ftFloat).AsString(), "2,5");
}

TEST_F(Fields, DisplayTextFollowsDisplayFormatCurrencyAndPrecision) {
  auto& i = static_cast<TIntegerField&>(F(ftInteger));
  auto& f = static_cast<TFloatField&>(F(ftFloat));
  auto& c = static_cast<TFloatField&>(F(ftCurrency));
  auto& b = static_cast<TBCDField&>(F(ftBCD));
  i.SetAsInteger(1234567);
  EXPECT_EQ(i.DisplayText(), "1234567");
  i.DisplayFormat = "#,##0";
  EXPECT_EQ(i.DisplayText(), "1,234,567");
  f.SetAsFloat(3.14159265358979);
  // By default the value shows with 15 significant digits; with Precision 5 it shows 3.1416.
  EXPECT_EQ(f.DisplayText(), "3.14159265358979");
  f.Precision = 5;
  EXPECT_EQ(f.DisplayText(), "3.1416");
  f.currency = true;
  // With currency on, the value shows with two decimals and '$', overriding Precision.
  EXPECT_EQ(f.DisplayText(), "$3.14");
  // DisplayFormat overrides both currency and Precision.
  f.DisplayFormat = "0.0";
  EXPECT_EQ(f.DisplayText(), "3.1");
  c.SetAsFloat(-1234.5);
  EXPECT_EQ(c.DisplayText(), "($1,234.50)");  // TCurrencyField shows currency by default
  b.SetAsString("2.5");
  EXPECT_EQ(b.DisplayText(), "2.5");
  b.currency = true;
  EXPECT_EQ(b.DisplayText(), "$2.50");
  EXPECT_EQ(F(ftString).Alignment, taLeftJustify);
  EXPECT_EQ(i.Alignment, taRightJustify);
}

TEST_F(Fields, DateTimesAreOleAutomationDoubles) {
  F(ftDateTime).SetAsFloat(0);
  // Day 0 is 30 December 1899; a zero time part is left out of the text.
  EXPECT_EQ(F(ftDateTime).DisplayText(), "12/30/1899");
  F(ftDateTime).SetAsFloat(36526.75);  // 2000-01-01 18:00
  EXPECT_EQ(F(ftDateTime).DisplayText(), "1/1/2000 6:00:00 PM");
  F(ftDate).SetAsString("1/1/2000");
  // 1/1/2000 is 36526 days after day 0.
  EXPECT_DOUBLE_EQ(F(ftDate).AsDateTime(), 36526.0);
}

TEST_F(Fields, SetValueAssignsEveryKindAndNullClears) {
  F(ftInteger).SetValue(Variant::FromDouble(41.6));
  // 41.6 rounds to 42.
  EXPECT_EQ(F(ftInteger).AsInteger(), 42);
  F(ftFloat).SetValue(Variant::FromInteger(7));
  EXPECT_EQ(F(ftFloat).AsFloat(), 7.0);
  F(ftBoolean).SetValue(Variant::FromString("True"));
  EXPECT_TRUE(F(ftBoolean).AsBoolean());
  F(ftWideString).SetValue(Variant::FromBytes("raw"));
  EXPECT_EQ(F(ftWideString).AsString(), "raw");
  F(ftString).SetValue(Variant());  // unassigned: unchanged
  F(ftString).SetAsString("keep");
  F(ftString).SetValue(Variant());
  EXPECT_EQ(F(ftString).AsString(), "keep");
  // Null, unlike an unassigned Variant, clears the field.
  F(ftString).SetValue(Variant::Null());
  EXPECT_TRUE(F(ftString).IsNull());
}
