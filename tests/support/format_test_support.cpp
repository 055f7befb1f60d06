/*
 * Returns the message of the EConvertError that f throws, or a marker when f throws none.
 */
#include "tests/support/format_test_support.h"

#include "platform/core/exceptions.h"

std::string ConvertErrorText(void (*f)()) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "<no EConvertError>";
}
