#pragma once
// Helpers of the number and date formatting tests.

#include <string>

#include "platform/core/format_settings.h"

// The default settings (TFormatSettings{}, those of US English).
inline TFormatSettings UsFormatSettings() { return TFormatSettings{}; }

// The message of the EConvertError that f raises, or "<no EConvertError>".
std::string ConvertErrorText(void (*f)());
