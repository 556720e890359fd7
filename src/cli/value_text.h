// Values on the command line as electronics people write them: resistances in ohms with an
// optional multiplier (470, 470R, 4R7, 4k7, 4.7k, 10K, 2M2, 1e4), attenuation in dB with an
// optional unit (3, 1.5dB), voltages (2V, 775mV), and whole numbers. The whole text must be the
// value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace attenuator::cli {

struct ValueRead {
    bool is_value = false;  // the whole text has the form of the value
    double value = 0.0;     // the correctly rounded double of the text; beyond the doubles'
                            // range +-infinity or +-0.0, which every range check refuses
};

// A resistance in ohms: an optional sign, digits with at most one point inside (digits on
// both sides), then either nothing, a multiplier k or K (10^3), M (10^6) or R (1), or an
// exponent e or E with an optional sign and digits. A multiplier may also stand for the
// point: 4k7 is 4700, 2M2 is 2200000, 4R7 is 4.7. No blanks, nothing after the value.
ValueRead read_resistance(std::string_view text) noexcept;

// An attenuation in dB: an optional sign, digits with at most one point inside, an optional
// exponent as for read_resistance, then optionally the unit dB (in any case).
ValueRead read_decibels(std::string_view text) noexcept;

// An attenuation as read_decibels reads it, and also as the exact decimal it writes: digits
// (decimal digits, no point) times 10^exponent, with the sign apart.
struct DecimalRead {
    bool is_value = false;
    double value = 0.0;
    bool negative = false;
    std::string digits;
    int exponent = 0;
};
DecimalRead read_decibels_decimal(std::string_view text);

// A percentage: a number as for read_decibels, optionally followed by %.
ValueRead read_percentage(std::string_view text) noexcept;

// A voltage in volts: a number as for read_decibels, optionally followed by V, or by mV for
// thousandths (775mV is 0.775), the V also in lower case.
ValueRead read_voltage(std::string_view text) noexcept;

// A whole number: decimal digits only. Values above INT32_MAX read as INT32_MAX, so that a
// range check refuses them.
struct CountRead {
    bool is_value = false;
    std::int32_t value = 0;
};
CountRead read_count(std::string_view text) noexcept;

// A generator seed: decimal digits only, 0 ... 2^64 - 1; a larger number is not a seed.
struct SeedRead {
    bool is_value = false;
    std::uint64_t value = 0;
};
SeedRead read_seed(std::string_view text) noexcept;

}  // namespace attenuator::cli
