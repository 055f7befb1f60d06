/*
 * Holds the one installed dialog provider in a file-level pointer, which Dialogs hands out,
 * SetDialogProvider swaps and ShowException uses for its error box.
 */
#include "platform/core/dialogs.h"

#include <stdexcept>

#include "platform/core/exceptions.h"

namespace {
TDialogProvider* gProvider = nullptr;
}

TDialogProvider& Dialogs() {
  if (!gProvider) throw std::logic_error("no dialog provider is installed");
  return *gProvider;
}

TDialogProvider* SetDialogProvider(TDialogProvider* provider) {
  TDialogProvider* before = gProvider;
  gProvider = provider;
  return before;
}

void ShowException(const std::exception& e, const char* action) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  Dialogs().ShowErrorBox(ErrorBoxText(ErrorMessage(e, action)));
}
