#pragma once
// Currency: a 64-bit signed count of ten-thousandths, so exactly four decimal places
// (10,000 stands for one); the range is -922,337,203,685,477.5808 to 922,337,203,685,477.5807.

#include <compare>
#include <cstdint>

struct Currency {
  std::int64_t scaled = 0;

  static constexpr Currency FromScaled(std::int64_t s) { return Currency{s}; }
  // Rounds to the nearest ten-thousandth, halves to even; raises EOverflow outside the range.
  static Currency FromDouble(long double value);
  constexpr double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
  constexpr long double ToLongDouble() const { return static_cast<long double>(scaled) / 10000.0L; }
  constexpr bool operator==(const Currency&) const = default;
  constexpr auto operator<=>(const Currency&) const = default;
};
