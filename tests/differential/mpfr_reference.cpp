/*
 * Computes the expected results for formatting a double, parsing a real and parsing an integer.
 * The first two leave the decimal rounding to MPFR, while the integer parser needs only 64-bit
 * arithmetic. Both parsers skip blanks and a sign through one helper, then move an index forward
 * until a character no longer fits, and ignore the rest. The functions that use MPFR first
 * register the release of the calling thread's caches, so worker threads can call them directly.
 */
#include "mpfr_reference.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace attenuator::differential {
namespace {

// The significand width of a double, so a finite double enters a Real unchanged.
constexpr mpfr_prec_t DOUBLE_PRECISION = 53;

// An MPFR number that frees itself.
class Real {
  public:
    explicit Real(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    ~Real() { mpfr_clear(value_); }
    // An mpfr_t points to storage of its own; a copy would share it and clear it twice.
    Real(const Real&) = delete;
    Real& operator=(const Real&) = delete;
    mpfr_ptr get() { return value_; }

  private:
    mpfr_t value_;
};

// Listed by hand so that the locale plays no part: bytes such as 0xa0 are never blanks here.
bool is_white_space(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// Moves at past the leading white space and an optional sign; true for a minus sign.
bool skip_blanks_and_sign(const std::string& text, std::size_t& at) {
    while (at < text.size() && is_white_space(text[at])) {
        ++at;
    }
    // One sign at most is taken and no blank after it, so "- 5" stops at the blank and the caller
    // returns -0.0.
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    return negative;
}

std::string right_aligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

void free_mpfr_caches_at_thread_exit() {
    struct CacheRelease {
        ~CacheRelease() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
    };
    // Built on a thread's first call and destroyed when that thread ends; further calls on the
    // thread add nothing.
    thread_local CacheRelease release;
    static_cast<void>(release);
}

std::string reference_fixed_8_4(double value) {
    free_mpfr_caches_at_thread_exit();
    Real magnitude(DOUBLE_PRECISION);
    mpfr_set_d(magnitude.get(), std::fabs(value), MPFR_RNDN);  // exact
    std::string body;
    if (mpfr_cmp_d(magnitude.get(), 1e14) < 0) {
        char text[64];
        mpfr_snprintf(text, sizeof text, "%.4RNf", magnitude.get());
        body = text;
    } else {
        // digits holds d1 ... d18 with magnitude ~ 0.d1...d18 x 10^exponent.
        mpfr_exp_t exponent = 0;
        char* digits = mpfr_get_str(nullptr, &exponent, 10, 18, magnitude.get(), MPFR_RNDN);
        std::string positions = digits;
        mpfr_free_str(digits);
        const auto integer_digits = static_cast<std::size_t>(exponent);
        // The exponent is at least 15 here, so this always pads and never cuts. For 1e23 the
        // digits 999999999999999916 with exponent 23 grow to 27 positions, four of them after the
        // point.
        positions.resize(integer_digits + 4, '0');
        body = positions.substr(0, integer_digits) + "." + positions.substr(integer_digits);
    }
    // The sign comes from the sign bit, not from the rounded text, so -0.00004 still gives "
    // -0.0000".
    return right_aligned((std::signbit(value) ? "-" : "") + body, 8);
}

double reference_parse_real(const std::string& text) {
    std::size_t at = 0;
    const bool negative = skip_blanks_and_sign(text, at);
    const double zero = negative ? -0.0 : 0.0;

    std::string before_point;
    std::string after_point;
    bool point_seen = false;
    for (; at < text.size(); ++at) {
        if (is_decimal_digit(text[at])) {
            (point_seen ? after_point : before_point) += text[at];
        } else if (text[at] == '.' && !point_seen) {
            point_seen = true;
        } else {
            break;
        }
    }
    if (before_point.empty() && after_point.empty()) {
        return zero;
    }

    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        // An index of its own, because an exponent without digits counts as zero: "1.5e+-3" stops
        // at the second sign and gives 1.5.
        std::size_t digit_at = at + 1;
        bool exponent_negative = false;
        if (digit_at < text.size() && (text[digit_at] == '+' || text[digit_at] == '-')) {
            exponent_negative = text[digit_at] == '-';
            ++digit_at;
        }
        for (; digit_at < text.size() && is_decimal_digit(text[digit_at]); ++digit_at) {
            // Capped at every digit so that a long exponent cannot overflow.
            exponent = std::min(exponent * 10 + (text[digit_at] - '0'), 9999L);
        }
        if (exponent_negative) {
            exponent = -exponent;
        }
    }

    const std::string all_digits = before_point + after_point;
    const std::size_t first = all_digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return zero;
    }
    const std::string significant = all_digits.substr(first);
    const long d = static_cast<long>(significant.size());
    // The value is 0.significant x 10^p. For "00.00125E3" the first nonzero digit is at 4 and two
    // digits precede the point, so k = -2, p = 1 and the value is 0.125 x 10.
    const long k = static_cast<long>(before_point.size()) - static_cast<long>(first);
    const long p = k + exponent;

    double magnitude = 0.0;
    // The range is decided on p alone, before any conversion: "1e307" has p = 308 and saturates
    // although a double could hold it, and "1e-307" has p = -306 and becomes zero.
    if (p >= 308) {
        magnitude = std::numeric_limits<double>::max();
    } else if (p > -306) {
        // Digits after the eighteenth are cut off, not rounded; p - kept is the power of ten of
        // the last digit kept.
        const long kept = std::min(d, 18L);
        const std::string canonical =
            significant.substr(0, static_cast<std::size_t>(kept)) + "e" + std::to_string(p - kept);
        free_mpfr_caches_at_thread_exit();
        Real rounded(DOUBLE_PRECISION);
        // The decimal text is rounded straight to 53 bits. The limits on p keep the result a
        // normal double, so no second rounding follows.
        mpfr_set_str(rounded.get(), canonical.c_str(), 10, MPFR_RNDN);
        magnitude = mpfr_get_d(rounded.get(), MPFR_RNDN);  // already 53 bits: exact
    }
    return negative ? -magnitude : magnitude;
}

std::int32_t reference_parse_long(const std::string& text) {
    std::size_t at = 0;
    const bool negative = skip_blanks_and_sign(text, at);
    std::string digits;
    for (; at < text.size() && is_decimal_digit(text[at]); ++at) {
        // Leading zeros are dropped so that they do not count towards the eighteen digits below.
        if (!digits.empty() || text[at] != '0') {
            digits += text[at];
        }
    }
    // Eighteen digits are exact in 64 bits; more are beyond any 32-bit limit anyway.
    std::int64_t value = 0;
    if (digits.size() > 18) {
        value = std::numeric_limits<std::int64_t>::max();
    } else {
        for (const char c : digits) {
            value = value * 10 + (c - '0');
        }
    }
    if (negative) {
        // The placeholder for long inputs can be negated without overflow, and then falls to the
        // lower limit.
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace attenuator::differential
