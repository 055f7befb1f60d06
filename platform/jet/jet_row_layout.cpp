#include "platform/jet/jet_row_layout.h"

#include <glib.h>      // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>  // the column type numbers only

#include "platform/core/exceptions.h"

JetRowLayout::JetRowLayout(const JetTableDef& def) {
  for (const JetColumnDef& d : def.columns) {
    Column c;
    c.number = d.number;
    c.boolean = d.type == MDB_BOOL;
    c.fixed = d.fixed;
    c.varIndex = d.varIndex;
    c.fixedBegin = 2 + d.fixedOffset;
    // A fixed-size column of a type without a size of its own (fixed TEXT or BINARY, types
    // this reader does not know) holds its declared number of bytes.
    c.fixedSize = d.fixedSize;
    if (!c.fixed && !c.boolean && c.number < firstVariable_) firstVariable_ = c.number;
    columns_.push_back(c);
  }
}

std::string JetRowFaultText(const JetRowFault& fault, const std::string& columnName) {
  switch (fault.rule) {
    case JetRowRule::kSound: return "the row is sound";
    case JetRowRule::kCutShort: return "a row is cut short";
    case JetRowRule::kHoldsAColumn: return "a row holds no columns";
    case JetRowRule::kMaskFits: return "a row's null mask does not fit in it";
    case JetRowRule::kOffsetTableFits: return "a row's offset table does not fit in it";
    case JetRowRule::kDataBeforeOffsetTable: return "a row's data runs into its offset table";
    case JetRowRule::kOffsetsInOrder: return "a row's offsets are out of order";
    case JetRowRule::kFixedValueInRow:
      return Format("a row's value of column '%s' lies outside its fixed part", columnName.c_str());
    case JetRowRule::kPresentColumnHasSlot:
      return Format("a row's null mask says column '%s' has a value, but the row has no slot for it",
                    columnName.c_str());
  }
  return "a row breaks an unknown rule";
}
