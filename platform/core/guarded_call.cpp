#include "platform/core/guarded_call.h"

#include "platform/core/dialogs.h"

void ReportException(const std::exception& e, TUnshownException unshown, const char* action) noexcept {
  try {
    ShowException(e, action);
  } catch (const std::exception& failure) {
    if (unshown) unshown(e, &failure);
  } catch (...) {
    if (unshown) unshown(e, nullptr);
  }
}
