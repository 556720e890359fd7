#include "double_samples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace attenuator::differential {
namespace {

constexpr std::uint64_t EXPONENT_MASK = 0x7ff0000000000000ULL;
constexpr std::uint64_t MANTISSA_MASK = 0x000fffffffffffffULL;
constexpr std::uint64_t LARGEST_BITS = 0x7fefffffffffffffULL;
constexpr double TWO_TO_53 = 9007199254740992.0;

std::uint64_t below(std::mt19937_64& rng, std::uint64_t bound) {
    return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(rng);
}

std::int64_t between(std::mt19937_64& rng, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(rng);
}

// A positive finite double moved by steps units in the last place, kept in range.
double step_ulps(double value, std::int64_t steps) {
    const auto bits = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value));
    const std::int64_t moved =
        std::clamp<std::int64_t>(bits + steps, 0, static_cast<std::int64_t>(LARGEST_BITS));
    return std::bit_cast<double>(static_cast<std::uint64_t>(moved));
}

// A double with the given binary exponent (unbiased, normal range) and random mantissa.
double with_binary_exponent(std::mt19937_64& rng, std::int64_t exponent) {
    const auto biased = static_cast<std::uint64_t>(exponent + 1023);
    return std::bit_cast<double>((biased << 52) | (rng() & MANTISSA_MASK));
}

// An integer of a random number of decimal digits (1 ... digits_max), below limit.
std::uint64_t random_integer(std::mt19937_64& rng, int digits_max, double limit = TWO_TO_53) {
    const auto digits = between(rng, 1, digits_max);
    const double bound = std::min(std::pow(10.0, static_cast<double>(digits)), limit);
    return below(rng, static_cast<std::uint64_t>(bound));
}

// An odd integer in [low, 2^53).
double random_odd(std::mt19937_64& rng, double low) {
    const auto start = static_cast<std::uint64_t>(low);
    return static_cast<double>((start + below(rng, (1ULL << 53) - start)) | 1);
}

double uniform_bit_pattern(std::mt19937_64& rng) {
    for (;;) {
        const std::uint64_t bits = rng() & ~(1ULL << 63);
        if ((bits & EXPONENT_MASK) != EXPONENT_MASK) {
            return std::bit_cast<double>(bits);
        }
    }
}

// The magnitudes a report prints: 2^-20 ... 2^50.
double report_magnitude(std::mt19937_64& rng) {
    return with_binary_exponent(rng, between(rng, -20, 50));
}

// The nearest double to n x 0.00005, a few units in the last place either way.
double near_half_of_last_decimal(std::mt19937_64& rng) {
    const auto n = static_cast<double>(random_integer(rng, 16));
    return step_ulps(n / 20000.0, between(rng, -3, 3));
}

// Exact ties at the fourth decimal are the odd multiples of 1/32 (five decimals ending in
// 5); half of them exactly, the rest a unit or two off.
double tie_of_fourth_decimal(std::mt19937_64& rng) {
    const double tie = static_cast<double>(random_integer(rng, 16, 3.2e15) | 1) / 32.0;
    return rng() % 2 == 0 ? tie : step_ulps(tie, between(rng, -2, 2));
}

// From 1e14 on the 18th significant digit is the third decimal below 1e15 and the second
// below 2^50: exact ties there are odd multiples of 1/16 and of 1/8.
double tie_of_eighteenth_digit(std::mt19937_64& rng) {
    const double tie =
        rng() % 2 == 0 ? random_odd(rng, 1.6e15) / 16.0 : random_odd(rng, 8e15) / 8.0;
    return rng() % 2 == 0 ? tie : step_ulps(tie, between(rng, -2, 2));
}

// Around a power of ten from 1e-5 to 1e308, where digits carry into a new position, and
// around the 1e14 boundary itself.
double near_power_of_ten(std::mt19937_64& rng) {
    if (rng() % 4 == 0) {
        return step_ulps(1e14, between(rng, -4096, 4096));
    }
    const double power = std::pow(10.0, static_cast<double>(between(rng, -5, 308)));
    return step_ulps(power, between(rng, -8, 8));
}

// Magnitudes from 2^46 to the largest double, and the last few thousand below it.
double large_magnitude(std::mt19937_64& rng) {
    if (rng() % 8 == 0) {
        return step_ulps(std::numeric_limits<double>::max(), -between(rng, 0, 4096));
    }
    return with_binary_exponent(rng, between(rng, 46, 1023));
}

// Zeros, subnormals and the smallest normals.
double tiny_magnitude(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0:
            return 0.0;
        case 1:
            return std::bit_cast<double>(rng() & MANTISSA_MASK);
        default:
            return with_binary_exponent(rng, between(rng, -1022, -14));
    }
}

}  // namespace

double draw_report_double(std::mt19937_64& rng) {
    using Draw = double (*)(std::mt19937_64&);
    static constexpr Draw draws[] = {
        uniform_bit_pattern,   uniform_bit_pattern,       report_magnitude,
        report_magnitude,      near_half_of_last_decimal, near_half_of_last_decimal,
        tie_of_fourth_decimal, tie_of_fourth_decimal,     tie_of_eighteenth_digit,
        near_power_of_ten,     large_magnitude,           tiny_magnitude,
    };
    const double magnitude = draws[below(rng, std::size(draws))](rng);
    return rng() % 2 == 0 ? magnitude : -magnitude;
}

}  // namespace attenuator::differential
