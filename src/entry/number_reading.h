// Reading the numbers of the four answers from the front of a typed line.
#pragma once

#include <cstdint>

namespace attenuator {

// The real number at the front of text (NUL-terminated): white space (tab, LF, VT, FF,
// CR, blank), at most one sign, digits with at most one point, and an optional exponent
// (e or E, optional sign, digits; its magnitude saturates at 9999; a letter without
// digits leaves the number unchanged). Anything else ends the number.
// The result is the correctly rounded double of M x 10^(P - min(D, 18)), where M is the
// first 18 significant digits, D their full count and 10^(P-1) <= value < 10^P; P >= 308
// gives the largest finite double, P <= -306 and a text without a digit give 0.0. A
// minus sign negates every result. Raises no floating-point exception.
double parse_real(const char* text) noexcept;

// The integer at the front of text (NUL-terminated): white space as for parse_real, at
// most one sign, decimal digits; 0 when there is no digit. The value saturates at the
// 32-bit limits instead of wrapping, so an out-of-range count never passes as a small one.
std::int32_t parse_long(const char* text) noexcept;

}  // namespace attenuator
