#pragma once
// The text of a non-text value, as a search compares it and as a reader would write it:
//   integers           decimal digits, "-" for negatives: "-1234"
//   currency, BCD      exact decimal with "." and no trailing zeros after the point:
//                      "1234.5678", "-922337203685477.5808", "10" (not "10.0000")
//   floats             the shortest text that reads back as the same value, "." as the point,
//                      exponent as "e+300"/"e-05": "1.5", "3.14159265358979", "-1e+300", "-0"
//   dates              "dd.mm.yyyy", then " h:nn:ss" unless the time is midnight exactly:
//                      "29.02.2024 13:45:30", "30.12.1899"
//   booleans           "True" or "False"
// Text, memo, GUID and wide NUMERIC cells are their own text; binary cells have none.

#include <cstdint>
#include <string>

std::string JetIntegerText(std::int64_t v);
std::string JetScaledText(std::int64_t scaled, int scale);  // scaled / 10^scale, exactly
std::string JetFloatText(float v);
std::string JetDoubleText(double v);
std::string JetDateTimeText(double oleDate);
std::string JetBooleanText(bool v);
