#include "platform/jet/jet_load_place.h"

#include "platform/core/exceptions.h"
#include "platform/jet/jet_table_def.h"

void JetLoadPlace::Damaged(const std::string& what) const {
  if (!inRow_) JetTableDamaged(file_, table_, what);
  JetTableDamaged(file_, table_, what + Format(" (row %u of page %u)", row_, static_cast<unsigned>(page_)));
}
