// The two number conversions of the reports, "%8.4f" and "%2d", shared by the screen
// report and the hardcopy so that both print the same digits for the same value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace attenuator {

// Longest text format_fixed_8_4 can produce: a sign, the 309 integer digits of the
// largest double, the point and four decimals.
inline constexpr std::size_t FIXED_TEXT_MAX = 1 + 309 + 1 + 4;
// Longest text format_int_2 can produce: "-32768".
inline constexpr std::size_t INT_TEXT_MAX = 6;

// Writes value as "%8.4f" into out (at least FIXED_TEXT_MAX bytes, not NUL-terminated)
// and returns the length. The stored double is rounded exactly to four decimals, an exact
// tie to the even digit; values of 1e14 and more are first rounded to 18 significant
// digits and every later digit position prints as 0. A minus sign stands whenever the
// sign bit is set (-0.0 prints "-0.0000"). Right-aligned in 8 columns; longer texts are
// whole. value must be finite.
std::size_t format_fixed_8_4(double value, char* out) noexcept;

// Writes value as "%2d" into out (at least INT_TEXT_MAX bytes) and returns the length.
std::size_t format_int_2(std::int16_t value, char* out) noexcept;

}  // namespace attenuator
