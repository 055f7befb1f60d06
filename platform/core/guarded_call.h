#pragma once
// The one guard every event handler of the program runs through, so that no exception reaches
// Qt: an exception that leaves the handler is shown (ShowException: EAbort shows nothing, any
// other std::exception the standard error box), and one that is not a std::exception shows the
// error box "Unknown error".
//
// When the error box cannot be shown (no dialog provider is installed, or the provider itself
// failed), the exception goes to the `unshown` function given as the template argument: the
// grid's view writes it to Qt's warning log; with none it is dropped.
//
//   GuardedCall([&] { ... });                         // the window's handlers
//   GuardedCall<WarnUnshownException>([&] { ... });   // the grid view's handlers

#include <exception>

#include "platform/core/exceptions.h"

// Receives an exception the error box could not show, and why it could not (nullptr when the
// failure was not a std::exception).
using TUnshownException = void (*)(const std::exception& e, const std::exception* failure) noexcept;

// Shows `e` as ShowException does; when that fails, hands `e` to `unshown` (nullptr: dropped).
void ReportException(const std::exception& e, TUnshownException unshown) noexcept;

template <TUnshownException unshown = nullptr, class F>
void GuardedCall(F&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportException(e, unshown);
  } catch (...) {
    ReportException(Exception("Unknown error"), unshown);
  }
}
