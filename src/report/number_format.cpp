#include "report/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace attenuator {
namespace {

constexpr int FRACTION_DIGITS = 4;
constexpr int SIGNIFICANT_DIGITS_MAX = 18;
// From this magnitude on, fixed notation with four decimals needs more than 18 digits.
constexpr double DIGIT_CAP_FROM = 1e14;

// Moves text[0, length) right so that it fills a field of width columns, blank-padded on
// the left; returns the new length.
std::size_t right_align(char* text, std::size_t length, std::size_t width) noexcept {
    if (length >= width) {
        return length;
    }
    const std::size_t pad = width - length;
    std::memmove(text + pad, text, length);
    std::memset(text, ' ', pad);
    return width;
}

// Fixed text of magnitude >= 1e14 from its 18 correctly rounded significant digits.
char* write_capped_magnitude(double magnitude, char* out) noexcept {
    // "d.ddddddddddddddddde+XXX": the 18 digits and the decimal exponent.
    char scientific[32];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                      std::chars_format::scientific, SIGNIFICANT_DIGITS_MAX - 1);
    char digits[SIGNIFICANT_DIGITS_MAX];
    digits[0] = scientific[0];
    std::memcpy(digits + 1, scientific + 2, SIGNIFICANT_DIGITS_MAX - 1);
    const char* exponent_text = scientific + 2 + (SIGNIFICANT_DIGITS_MAX - 1) + 1;  // after 'e'
    int exponent = 0;
    std::from_chars(exponent_text + (*exponent_text == '+' ? 1 : 0), result.ptr, exponent);

    const int integer_digits = exponent + 1;
    const int total_digits = integer_digits + FRACTION_DIGITS;
    for (int position = 0; position < total_digits; ++position) {
        if (position == integer_digits) {
            *out++ = '.';
        }
        *out++ = position < SIGNIFICANT_DIGITS_MAX ? digits[position] : '0';
    }
    return out;
}

}  // namespace

std::size_t format_fixed_8_4(double value, char* out) noexcept {
    char* cursor = out;
    if (std::signbit(value)) {
        *cursor++ = '-';
    }
    const double magnitude = std::fabs(value);
    if (magnitude < DIGIT_CAP_FROM) {
        // Below 1e14 at most 18 digits arise, so the exact conversion is already the text.
        cursor = std::to_chars(cursor, out + FIXED_TEXT_MAX, magnitude, std::chars_format::fixed,
                               FRACTION_DIGITS)
                     .ptr;
    } else {
        cursor = write_capped_magnitude(magnitude, cursor);
    }
    return right_align(out, static_cast<std::size_t>(cursor - out), 8);
}

std::size_t format_int_2(std::int16_t value, char* out) noexcept {
    const auto result = std::to_chars(out, out + INT_TEXT_MAX, value);
    return right_align(out, static_cast<std::size_t>(result.ptr - out), 2);
}

}  // namespace attenuator
