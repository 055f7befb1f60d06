#pragma once
// Exceptions never reach Qt: every event handler of the grid's view runs its work through
// GuardedCall<WarnUnshownException> (platform/core/guarded_call.h), which shows an escaping
// exception in the standard error box (EAbort: nothing).

#include <exception>

#include "platform/core/guarded_call.h"

// The view's fallback when the error box cannot be shown (no dialog provider installed, or
// no memory for the box): writes the exception, and why it could not be shown, to Qt's warning
// log; when not even the log line can be made, the error is lost.
void WarnUnshownException(const std::exception& e, const std::exception* failure) noexcept;
