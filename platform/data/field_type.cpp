/*
 * Maps a field type to the class library's spelling of its name by indexing a table laid out in
 * the enum's order.
 */
#include "platform/data/field_type.h"

const char* FieldTypeName(TFieldType type) {
  static const char* const kNames[] = {
      "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
      "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
      "LargeInt", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
      "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd",
  };
  int i = static_cast<int>(type);
  // A value outside the table, negative or past its end, gives "Unknown" instead of reading beyond
  // the array.
  return i >= 0 && i < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[i] : "Unknown";
}
