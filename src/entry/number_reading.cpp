#include "entry/number_reading.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace attenuator {
namespace {

constexpr int SIGNIFICANT_DIGITS_KEPT = 18;
constexpr int EXPONENT_MAGNITUDE_MAX = 9999;
// Decimal exponents P (10^(P-1) <= value < 10^P) saturate: from P_SATURATES_HIGH on to the
// largest double, from P_SATURATES_LOW down to 0.
constexpr std::int64_t P_SATURATES_HIGH = 308;
constexpr std::int64_t P_SATURATES_LOW = -306;

bool is_blank(char c) noexcept {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Skips the white space and reads an optional sign; returns true for a minus sign.
bool read_sign(const char*& cursor) noexcept {
    while (is_blank(*cursor)) {
        ++cursor;
    }
    const bool negative = *cursor == '-';
    if (*cursor == '-' || *cursor == '+') {
        ++cursor;
    }
    return negative;
}

// Powers of ten that a double holds exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t EXACT_POWER_MAX = 22;
constexpr std::uint64_t EXACT_MANTISSA_MAX = std::uint64_t{1} << 53;

// The correctly rounded double of m x 10^power, for the range that cannot overflow or
// underflow.
double scaled(std::uint64_t m, std::int64_t power) noexcept {
    if (m <= EXACT_MANTISSA_MAX && power >= -EXACT_POWER_MAX && power <= EXACT_POWER_MAX) {
        // Both operands are exact, so the one rounding of the product or quotient is the
        // correct rounding: the case of every typed answer, without a detour through text.
        const double exact_m = static_cast<double>(m);
        return power < 0 ? exact_m / EXACT_POWERS_OF_TEN[-power]
                         : exact_m * EXACT_POWERS_OF_TEN[power];
    }
    // Otherwise the standard library's exact conversion of a canonical text.
    // At most 20 digits of m, then 'e' and at most 20 characters of power.
    char text[48];
    char* end = std::to_chars(text, text + 20, m).ptr;
    end[0] = 'e';
    end = std::to_chars(end + 1, text + sizeof text, power).ptr;
    double value = 0.0;
    std::from_chars(text, end, value);
    return value;
}

}  // namespace

double parse_real(const char* text) noexcept {
    const char* cursor = text;
    const bool negative = read_sign(cursor);

    std::uint64_t m = 0;           // first 18 significant digits
    std::int64_t significant = 0;  // D: all significant digits
    std::int64_t k = 0;            // significant digits before the point, or minus the zeros
                                   // between the point and the first significant digit
    bool any_digit = false;
    bool after_point = false;
    for (;; ++cursor) {
        const char c = *cursor;
        if (c == '.' && !after_point) {
            after_point = true;
            continue;
        }
        if (!is_digit(c)) {
            break;
        }
        any_digit = true;
        if (significant == 0 && c == '0') {
            if (after_point) {
                --k;
            }
            continue;
        }
        if (significant < SIGNIFICANT_DIGITS_KEPT) {
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
        }
        ++significant;
        if (!after_point) {
            ++k;
        }
    }

    std::int64_t exponent = 0;
    if (any_digit && (*cursor == 'e' || *cursor == 'E')) {
        const char* exponent_cursor = cursor + 1;
        const bool exponent_negative = *exponent_cursor == '-';
        if (*exponent_cursor == '-' || *exponent_cursor == '+') {
            ++exponent_cursor;
        }
        while (is_digit(*exponent_cursor)) {
            exponent = exponent * 10 + (*exponent_cursor - '0');
            if (exponent > EXPONENT_MAGNITUDE_MAX) {
                exponent = EXPONENT_MAGNITUDE_MAX;
            }
            ++exponent_cursor;
        }
        if (exponent_negative) {
            exponent = -exponent;
        }
    }

    double magnitude = 0.0;
    if (significant > 0) {
        const std::int64_t p = k + exponent;
        if (p >= P_SATURATES_HIGH) {
            magnitude = std::numeric_limits<double>::max();
        } else if (p > P_SATURATES_LOW) {
            const std::int64_t kept =
                significant < SIGNIFICANT_DIGITS_KEPT ? significant : SIGNIFICANT_DIGITS_KEPT;
            magnitude = scaled(m, p - kept);
        }
    }
    return negative ? -magnitude : magnitude;
}

std::int32_t parse_long(const char* text) noexcept {
    const char* cursor = text;
    const bool negative = read_sign(cursor);
    // Accumulated as a magnitude that stops growing just past the 32-bit range.
    constexpr std::int64_t magnitude_cap = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (; is_digit(*cursor); ++cursor) {
        magnitude = magnitude * 10 + (*cursor - '0');
        if (magnitude > magnitude_cap) {
            magnitude = magnitude_cap;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace attenuator
