/*
 * Builds a load's damage message from the place JetLoadPlace records and passes it to
 * JetTableDamaged with the file and table.
 */
#include "platform/jet/jet_load_place.h"

#include "platform/core/exceptions.h"
#include "platform/jet/jet_table_def.h"

void JetLoadPlace::Damaged(const std::string& what) const {
  if (!inRow_) JetTableDamaged(file_, table_, what);
  // AtRow clears relocated_, so this holds only for the current row.
  if (relocated_) {
    JetTableDamaged(file_, table_,
                    what + Format(" (row %u of page %u, which the pointer of row %u of page %u leads to)", bytesRow_,
                                  static_cast<unsigned>(bytesPage_), row_, static_cast<unsigned>(page_)));
  }
  JetTableDamaged(file_, table_, what + Format(" (row %u of page %u)", row_, static_cast<unsigned>(page_)));
}
