#pragma once
// A read-only table of typed columns that a data set shows and walks without copying its
// values: the rows of a query result refer to the rows of a table held elsewhere.

#include <cstdint>
#include <string_view>

#include "platform/core/ansi_string.h"
#include "platform/data/field_type.h"
#include "platform/data/variant.h"

// What a data set needs to make a field for a column.
struct TFieldDef {
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;        // characters of a string field, bytes of a bytes field, digits of BCD
  int Precision = 0;   // BCD / FMTBcd: total digits
  bool Required = false;
};

class TRowSource {
 public:
  virtual ~TRowSource() = default;
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  virtual const TFieldDef& Column(int col) const = 0;
  virtual bool IsNull(int row, int col) const = 0;
  // The value of a cell, of the kind its column's type gives (null when null):
  // text types varString (ANSI), integers varInteger/varInt64, float varDouble, currency
  // varCurrency, BCD varCurrency, dates varDate, booleans varBoolean, bytes/GUID varBytes/varString.
  virtual Variant Value(int row, int col) const = 0;
  // The ANSI bytes of a text cell without a copy ("" when null or not a text column).
  virtual std::string_view Text(int row, int col) const = 0;
};
