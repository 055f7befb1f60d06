#include "platform/grid/view/view_errors.h"

#include <QtGlobal>

#include "platform/core/dialogs.h"

void ReportViewException(const std::exception& e) noexcept {
  try {
    ShowException(e);
  } catch (const std::exception& failure) {
    qWarning("%s (%s)", e.what(), failure.what());
  } catch (...) {
    qWarning("%s", e.what());
  }
}
