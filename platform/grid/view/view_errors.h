#pragma once
// Exceptions never reach Qt: every event handler of the grid's view runs its work through
// GuardedCall, which hands an escaping exception to the standard error box (ShowException:
// EAbort shows nothing).

#include <exception>
#include <stdexcept>

// Shows the exception; when even that fails (no dialog provider installed), writes it to
// Qt's warning log instead.
void ReportViewException(const std::exception& e) noexcept;

template <class F>
void GuardedCall(F&& work) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    ReportViewException(e);
  } catch (...) {
    ReportViewException(std::runtime_error("Unknown error"));
  }
}
