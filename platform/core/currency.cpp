#include "platform/core/currency.h"

#include <cmath>

#include "platform/core/exceptions.h"

Currency Currency::FromDouble(long double value) {
  // The product is formed in extended precision (64-bit mantissa), so a double's decimal
  // neighbourhood survives the scaling; nearbyint rounds halves to even in the default mode.
  const long double scaled = std::nearbyint(value * 10000.0L);
  // 2^63 is exact in long double; the range is [-2^63, 2^63). NaN fails both tests.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (!(scaled >= -kLimit && scaled < kLimit)) throw EOverflow("Currency value out of range");
  return Currency{static_cast<std::int64_t>(scaled)};
}
