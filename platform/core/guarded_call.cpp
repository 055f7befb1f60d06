#include "platform/core/guarded_call.h"

#include "platform/core/dialogs.h"

void ReportException(const std::exception& e, TUnshownException unshown) noexcept {
  try {
    ShowException(e);
  } catch (const std::exception& failure) {
    if (unshown) unshown(e, &failure);
  } catch (...) {
    if (unshown) unshown(e, nullptr);
  }
}
