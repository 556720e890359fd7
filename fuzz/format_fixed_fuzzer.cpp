// format_fixed_8_4 on the double whose bit pattern the input's first eight bytes give.
// Below 1e14 the text must equal glibc's "%8.4f", which converts exactly; from 1e14 on it
// must be a sign, the integer digits and four decimals, its first 18 significant digits
// those of glibc's exact "%.17e" and every later digit 0.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "report/number_format.h"

namespace {

constexpr std::size_t SIGNIFICANT_DIGITS = 18;

[[noreturn]] void fail(double value, const std::string& produced, const char* why) {
    std::fprintf(stderr, "format_fixed_8_4(%a) gave \"%s\": %s\n", value, produced.c_str(), why);
    std::abort();
}

// The text from 1e14 on, built from the 18 digits and the decimal exponent of "%.17e".
std::string capped_text(double value) {
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.17e", std::fabs(value));
    std::string digits(1, scientific[0]);
    digits.append(scientific + 2, SIGNIFICANT_DIGITS - 1);
    const int exponent = std::atoi(scientific + 2 + SIGNIFICANT_DIGITS - 1 + 1);
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    digits.resize(integer_digits + 4, '0');
    return (std::signbit(value) ? "-" : "") + digits.substr(0, integer_digits) + "." +
           digits.substr(integer_digits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double value = 0.0;
    if (size < sizeof value) {
        return 0;
    }
    std::memcpy(&value, data, sizeof value);
    if (!std::isfinite(value)) {
        return 0;
    }
    // Exactly the promised room, so that a longer text overruns into ASan's red zone.
    const auto out = std::make_unique<char[]>(attenuator::FIXED_TEXT_MAX);
    const std::size_t length = attenuator::format_fixed_8_4(value, out.get());
    if (length > attenuator::FIXED_TEXT_MAX) {
        std::abort();
    }
    const std::string produced(out.get(), length);

    if (std::fabs(value) < 1e14) {
        char expected[40];
        std::snprintf(expected, sizeof expected, "%8.4f", value);
        if (produced != expected) {
            fail(value, produced, ("glibc gives \"" + std::string(expected) + "\"").c_str());
        }
        return 0;
    }
    const std::string expected = capped_text(value);
    if (produced != expected) {
        fail(value, produced, ("expected \"" + expected + "\"").c_str());
    }
    return 0;
}
