#include "cli/value_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace attenuator::cli {
namespace {

// A value text longer than this is no value anyone writes; refusing it keeps the canonical
// text for the conversion in a fixed buffer.
constexpr std::size_t TEXT_MAX = 64;
// Exponents beyond this magnitude are out of every double's range anyway.
constexpr int EXPONENT_MAGNITUDE_MAX = 99999;

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Reads the text's number into a canonical "digits[.digits]e<exponent>" and converts that
// with from_chars, which rounds correctly.
class NumberScanner {
  public:
    explicit NumberScanner(std::string_view text) noexcept : text_(text) {}

    bool at_end() const noexcept { return position_ == text_.size(); }
    char peek() const noexcept { return at_end() ? '\0' : text_[position_]; }
    std::string_view rest() const noexcept { return text_.substr(position_); }

    // An optional sign and digits; false when no digit stands there.
    bool read_integer_part() noexcept {
        if (peek() == '-' || peek() == '+') {
            negative_ = peek() == '-';
            ++position_;
        }
        return read_digits();
    }
    // A point or a multiplier letter standing for it, and the digits behind.
    bool read_fraction_after_separator() noexcept {
        ++position_;
        append('.');
        return read_digits();
    }
    bool read_optional_fraction_digits() noexcept {
        if (is_digit(peek())) {
            append('.');
            return read_digits();
        }
        return true;
    }
    // e or E, an optional sign and digits.
    bool read_exponent() noexcept {
        ++position_;
        bool exponent_negative = false;
        if (peek() == '-' || peek() == '+') {
            exponent_negative = peek() == '-';
            ++position_;
        }
        if (!is_digit(peek())) {
            return false;
        }
        int magnitude = 0;
        while (is_digit(peek())) {
            if (magnitude < EXPONENT_MAGNITUDE_MAX) {
                magnitude = magnitude * 10 + (peek() - '0');
            }
            ++position_;
        }
        exponent_ += exponent_negative ? -magnitude : magnitude;
        return true;
    }
    void skip() noexcept { ++position_; }
    void scale(int power_of_ten) noexcept { exponent_ += power_of_ten; }

    double value() const noexcept {
        char text[TEXT_MAX + 16];
        std::size_t length = 0;
        for (std::size_t i = 0; i < mantissa_length_; ++i) {
            text[length++] = mantissa_[i];
        }
        text[length++] = 'e';
        length += static_cast<std::size_t>(
            std::to_chars(text + length, text + sizeof text, exponent_).ptr - (text + length));
        double magnitude = 0.0;
        const auto result = std::from_chars(text, text + length, magnitude);
        if (result.ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone then: beyond the largest double, or below
            // the smallest.
            magnitude = exponent_ > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
        return negative_ ? -magnitude : magnitude;
    }

    // The number as digits without the point, and the power of ten of the last of them.
    std::string digits() const {
        std::string all;
        for (std::size_t i = 0; i < mantissa_length_; ++i) {
            if (mantissa_[i] != '.') {
                all.push_back(mantissa_[i]);
            }
        }
        return all;
    }
    int last_digit_exponent() const noexcept {
        const std::string_view mantissa(mantissa_.data(), mantissa_length_);
        const std::size_t point = mantissa.find('.');
        const int after_point =
            point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
        return exponent_ - after_point;
    }
    bool negative() const noexcept { return negative_; }

  private:
    bool read_digits() noexcept {
        if (!is_digit(peek())) {
            return false;
        }
        while (is_digit(peek())) {
            append(peek());
            ++position_;
        }
        return true;
    }
    void append(char c) noexcept { mantissa_[mantissa_length_++] = c; }

    std::string_view text_;
    std::size_t position_ = 0;
    bool negative_ = false;
    // At most TEXT_MAX digits and one point.
    std::array<char, TEXT_MAX + 1> mantissa_{};
    std::size_t mantissa_length_ = 0;
    int exponent_ = 0;
};

int multiplier_power(char letter) noexcept {
    switch (letter) {
        case 'R':
            return 0;
        case 'k':
        case 'K':
            return 3;
        case 'M':
            return 6;
        default:
            return -1;
    }
}

bool is_exponent_letter(char c) noexcept {
    return c == 'e' || c == 'E';
}

// The number of read_decibels and of the plain resistance forms: digits, an optional point
// with digits, an optional exponent.
bool read_plain_number(NumberScanner& scanner) noexcept {
    if (!scanner.read_integer_part()) {
        return false;
    }
    if (scanner.peek() == '.' && !scanner.read_fraction_after_separator()) {
        return false;
    }
    if (is_exponent_letter(scanner.peek()) && !scanner.read_exponent()) {
        return false;
    }
    return true;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) noexcept {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

ValueRead read_resistance(std::string_view text) noexcept {
    if (text.size() > TEXT_MAX) {
        return {};
    }
    NumberScanner scanner(text);
    if (!scanner.read_integer_part()) {
        return {};
    }
    const int power = multiplier_power(scanner.peek());
    if (power >= 0) {
        // 4k7: the letter is the point and the multiplier.
        scanner.skip();
        if (!scanner.read_optional_fraction_digits()) {
            return {};
        }
        scanner.scale(power);
    } else {
        if (scanner.peek() == '.' && !scanner.read_fraction_after_separator()) {
            return {};
        }
        if (is_exponent_letter(scanner.peek())) {
            if (!scanner.read_exponent()) {
                return {};
            }
        } else if (const int after_point = multiplier_power(scanner.peek()); after_point >= 0) {
            scanner.skip();
            scanner.scale(after_point);
        }
    }
    if (!scanner.at_end()) {
        return {};
    }
    return {true, scanner.value()};
}

namespace {

// Whether text, read by scanner (made of it), is a plain number, then nothing or a unit that
// is_unit accepts.
bool reads_plain_with_unit(std::string_view text, NumberScanner& scanner,
                           bool (*is_unit)(std::string_view) noexcept) noexcept {
    return text.size() <= TEXT_MAX && read_plain_number(scanner) &&
           (scanner.at_end() || is_unit(scanner.rest()));
}

ValueRead read_plain_with_unit(std::string_view text,
                               bool (*is_unit)(std::string_view) noexcept) noexcept {
    NumberScanner scanner(text);
    if (!reads_plain_with_unit(text, scanner, is_unit)) {
        return {};
    }
    return {true, scanner.value()};
}

bool is_decibel_unit(std::string_view unit) noexcept {
    return equals_ignoring_case(unit, "db");
}

}  // namespace

ValueRead read_decibels(std::string_view text) noexcept {
    return read_plain_with_unit(text, is_decibel_unit);
}

DecimalRead read_decibels_decimal(std::string_view text) {
    NumberScanner scanner(text);
    if (!reads_plain_with_unit(text, scanner, is_decibel_unit)) {
        return {};
    }
    return {true, scanner.value(), scanner.negative(), scanner.digits(),
            scanner.last_digit_exponent()};
}

ValueRead read_percentage(std::string_view text) noexcept {
    return read_plain_with_unit(text, [](std::string_view unit) noexcept { return unit == "%"; });
}

ValueRead read_voltage(std::string_view text) noexcept {
    NumberScanner scanner(text);
    if (text.size() > TEXT_MAX || !read_plain_number(scanner)) {
        return {};
    }
    const std::string_view unit = scanner.rest();
    if (unit == "mV" || unit == "mv") {
        // Scaled in the decimal text, so that 775mV is the double nearest 0.775.
        scanner.scale(-3);
    } else if (!unit.empty() && unit != "V" && unit != "v") {
        return {};
    }
    return {true, scanner.value()};
}

SeedRead read_seed(std::string_view text) noexcept {
    std::uint64_t value = 0;
    // from_chars takes no sign for an unsigned type and refuses the empty text.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return {};
    }
    return {true, value};
}

CountRead read_count(std::string_view text) noexcept {
    if (text.empty()) {
        return {};
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (!is_digit(c)) {
            return {};
        }
        value = std::min<std::int64_t>(value * 10 + (c - '0'),
                                       std::numeric_limits<std::int32_t>::max());
    }
    return {true, static_cast<std::int32_t>(value)};
}

}  // namespace attenuator::cli
