#include "platform/grid/view/view_errors.h"

#include <QtGlobal>

void WarnUnshownException(const std::exception& e, const std::exception* failure) noexcept {
  // The line is made in memory, which may be what ran out (the box could not be made either).
  try {
    if (failure) {
      qWarning("%s (%s)", e.what(), failure->what());
    } else {
      qWarning("%s", e.what());
    }
  } catch (...) {
    // No room even for the line: the error is lost, the program goes on.
  }
}
