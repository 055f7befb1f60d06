#include "platform/grid/view/view_errors.h"

#include <QtGlobal>

void WarnUnshownException(const std::exception& e, const std::exception* failure) noexcept {
  if (failure) {
    qWarning("%s (%s)", e.what(), failure->what());
  } else {
    qWarning("%s", e.what());
  }
}
