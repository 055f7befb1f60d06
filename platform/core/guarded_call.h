#pragma once
// The one guard every event handler of the program runs through, so that no exception reaches
// Qt: an exception that leaves the handler is shown (ShowException: EAbort shows nothing, any
// other std::exception the standard error box), and one that is not a std::exception shows the
// error box "Unknown error".
//
// A handler may name its action, which completes the message of a memory failure
// (ErrorMessage, exceptions.h): "Not enough memory to search." Without one it reads "Out of
// memory." Memory that runs out is an exception like any other: the handler ends, what it
// held is freed on the way out, and the window goes on.
//
// When the error box cannot be shown (no dialog provider is installed, or the provider itself
// failed), the exception goes to the `unshown` function given as the template argument: the
// grid's view writes it to Qt's warning log; with none it is dropped.
//
//   GuardedCall([&] { ... }, "search");               // the window's handlers
//   GuardedCall<WarnUnshownException>([&] { ... });   // the grid view's handlers

#include <exception>

#include "platform/core/exceptions.h"

// Receives an exception the error box could not show, and why it could not (nullptr when the
// failure was not a std::exception).
using TUnshownException = void (*)(const std::exception& e, const std::exception* failure) noexcept;

// Shows `e` as ShowException does (with the action, or nullptr); when that fails, hands `e`
// to `unshown` (nullptr: dropped).
void ReportException(const std::exception& e, TUnshownException unshown, const char* action = nullptr) noexcept;

template <TUnshownException unshown = nullptr, class F>
void GuardedCall(F&& handler, const char* action = nullptr) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportException(e, unshown, action);
  } catch (...) {
    ReportException(Exception("Unknown error"), unshown, action);
  }
}
