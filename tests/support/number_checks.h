// Small helpers of the number tests: a double as the failure messages show it, whether two
// doubles are the same to the bit, and the significant digits of a number text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace attenuator::testing {

// The exact value of a double, as C's %a writes it.
inline std::string hex_float(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// The same double, to the bit: -0.0 is not 0.0, and a NaN is itself.
inline bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The significant digits of a number text: from the first digit that is not 0 to the last,
// an exponent (e, E) or a multiplier (k, M) and what follows it aside ("100" has one,
// "0.0250" two, "4.70k" two, "0" one).
inline int significant_digits(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c == 'e' || c == 'E' || c == 'k' || c == 'M') {
            break;
        }
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return 1;
    }
    return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

}  // namespace attenuator::testing
