#pragma once

#include <string>
#include <string_view>

namespace halvane {

// Lenient reading of numbers from stored text: leading white space, an optional
// sign and the leading digits ("12abc" is 12, "abc" is 0); out-of-range values
// clamp. Independent of the C locale.
int leadingInt(std::string_view text);
double leadingDouble(std::string_view text);

// "%f" and "%d" as the stored files write them, independent of the C locale.
std::string formatDouble6(double value);

} // namespace halvane

namespace halvane {

// The lenient bool of stored prints: after white space, an optional sign and
// leading zeros, a digit 1-9 or one of Y, y, T, t means true ("1.000000" is
// true, "0.000000" false).
bool leadingBool(std::string_view text);

} // namespace halvane
