#pragma once
// How the window runs its handlers: an exception that leaves one goes to the application's
// standard error box (EAbort shows nothing), so none reaches Qt and the window goes on
// working.

#include <stdexcept>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"

template <class F>
void RunHandler(F&& handler) noexcept {
  try {
    RunGuarded(handler);
  } catch (...) {
    // Not a std::exception: shown as an error of its own.
    Application().HandleException(Exception("Unknown error"));
  }
}
