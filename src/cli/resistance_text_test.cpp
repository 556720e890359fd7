/*
 * Checks the text of a resistance and the rounded-up bound in two ways: tables fix the exact
 * wording of chosen values, and sweeps over many values check properties. The sweeps pass each
 * text through read_resistance and compare the number that comes back, so writer and reader have
 * to agree. The bound is tested through its text as well, in the form a message shows. The random
 * sweeps stop after ten failures, which keeps a broken build from flooding the log.
 */
#include "cli/resistance_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "cli/value_text.h"
#include "number_checks.h"
#include "test_seed.h"

namespace attenuator::cli {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

using testing::hex_float;
using testing::same_bits;
using testing::significant_digits;

// The cases sit on both sides of the switches of unit: 999.5 stays bare while 1000 becomes 1k, and
// 999999 stays in k while 1e6 becomes 1M. 10000 has the single digit 1 and needs a zero appended
// before the k.
TEST(ResistanceText, WritesTheShortestTextScaledAsOnASchematic) {
    const struct {
        double ohms;
        const char* expected;
    } cases[] = {
        {4700.0, "4.7k"},
        {2200000.0, "2.2M"},
        {470.0, "470"},
        {1000.0, "1k"},
        {1e6, "1M"},
        {999.5, "999.5"},
        {0.47, "0.47"},
        {10000.0, "10k"},
        {7080.0, "7.08k"},
        {999999.0, "999.999k"},
        {1001.0, "1.001k"},
        {0.0, "0"},
        {1234567.0, "1.234567M"},
        {7079.457843841379, "7.079457843841379k"},
    };
    for (const auto& [ohms, expected] : cases) {
        EXPECT_EQ(resistance_text(ohms), expected) << hex_float(ohms);
    }
}

TEST(ResistanceText, ReadsBackAsTheSameDoubleWithTheShortestDigits) {
    // The seed is repeated in each failure message, as it is needed to draw the same values again.
    const std::uint64_t seed = testing::test_seed("ResistanceText random values", 20260616);
    std::mt19937_64 rng(seed);
    // Drawing the exponent evenly gives each decade an equal share, so plain, k, M and the
    // exponent form from 10^12 on all occur.
    std::uniform_real_distribution<double> decades(-4.0, 13.0);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        // One value in eight is negative, because the sign is taken off before scaling and put
        // back afterwards.
        const double ohms = (i % 8 == 0 ? -1.0 : 1.0) * std::pow(10.0, decades(rng));
        const std::string text = resistance_text(ohms);
        const ValueRead read = read_resistance(text);
        // The shortest text of the value itself in scientific form has the fewest digits.
        char shortest[32];
        *std::to_chars(shortest, shortest + sizeof shortest - 1, ohms,
                       std::chars_format::scientific)
             .ptr = '\0';
        // Reading back alone would also accept a text with surplus digits; the comparison of digit
        // counts rules that out.
        if (!read.is_value || !same_bits(read.value, ohms) ||
            significant_digits(text) != significant_digits(shortest)) {
            ++failures;
            ADD_FAILURE() << hex_float(ohms) << " (" << shortest << ") written as " << text
                          << ", which reads as "
                          << (read.is_value ? hex_float(read.value) : "no value") << " (seed "
                          << seed << ")";
        }
    }
}

// The neighbours of 7080 show the edge: the next double up prints as 7.08e+03, which lies below
// it, so the last figure steps to 7.09k, while the next double down already rounds up to 7.08k.
TEST(ResistanceBoundText, RoundsUpToThreeFigures) {
    const struct {
        double ohms;
        const char* expected;
    } cases[] = {
        {7079.457843841379, "7.08k"},
        {7080.0, "7.08k"},
        {std::nextafter(7080.0, INF), "7.09k"},
        {std::nextafter(7080.0, 0.0), "7.08k"},
        {999.5, "1k"},
        {999.0, "999"},
        {100.0, "100"},
        {std::nextafter(100.0, INF), "101"},
        {12.3, "12.3"},
        {0.1, "0.1"},
        {999999.0, "1M"},
        {1234567.0, "1.24M"},
        {5011.872336272722, "5.02k"},
    };
    // With neither a limit nor a check given, resistance_bound returns at its first count of
    // figures, three.
    for (const auto& [ohms, expected] : cases) {
        EXPECT_EQ(resistance_text(resistance_bound(ohms)), expected) << hex_float(ohms);
    }
}

// A value that already has three figures must come back unchanged. A bound computed even one bit
// too low would compare as below the value and be stepped up a whole figure.
TEST(ResistanceBoundText, KeepsEveryExactThreeFigureValue) {
    for (int exponent = -12; exponent <= 6; ++exponent) {
        for (int digits = 100; digits <= 999; ++digits) {
            const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
            const double ohms = std::strtod(text.c_str(), nullptr);
            const std::string bound = resistance_text(resistance_bound(ohms));
            const ValueRead read = read_resistance(bound);
            ASSERT_TRUE(read.is_value) << text << " gave " << bound;
            EXPECT_TRUE(same_bits(read.value, ohms))
                << text << " gave " << bound << ", which reads as " << hex_float(read.value);
        }
    }
}

// The bound read back is at least the value, has three significant figures at most, and the
// three-figure value below it is below the value.
TEST(ResistanceBoundText, IsTheSmallestThreeFigureValueNotBelow) {
    const std::uint64_t seed = testing::test_seed("ResistanceBoundText random values", 20260615);
    std::mt19937_64 rng(seed);
    // From 1e-9 up to 10M.
    std::uniform_real_distribution<double> decades(-9.0, 7.0);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        const double ohms = std::pow(10.0, decades(rng));
        const std::string bound = resistance_text(resistance_bound(ohms));
        const ValueRead read = read_resistance(bound);
        char figures[32];
        // The value is positive, so the text has a fixed layout such as 7.08e+03: figures at 0, 2
        // and 3, the signed exponent from 5 on.
        std::snprintf(figures, sizeof figures, "%.2e", read.value);
        const int digits = (figures[0] - '0') * 100 + (figures[2] - '0') * 10 + (figures[3] - '0');
        // Less 2 because the three figures are now taken as a whole number: 7.08e+03 becomes 708
        // and 1.
        const int exponent = std::atoi(figures + 5) - 2;
        // Below 100 the neighbour has 999 and a lower exponent: under 1000 comes 999, where 99e1
        // would give 990 and make the check too weak.
        const std::string below = digits == 100
                                      ? "999e" + std::to_string(exponent - 1)
                                      : std::to_string(digits - 1) + "e" + std::to_string(exponent);
        // Printing to three figures changes any value that has more, so equality shows that the
        // bound has no more than three.
        const bool is_three_figures = std::strtod(figures, nullptr) == read.value;
        // Strictly below, or the smaller value would have served as the bound: for 7079.5 the
        // bound is 7080 and its neighbour 7070 falls short.
        const bool below_is_below = std::strtod(below.c_str(), nullptr) < ohms;
        if (!read.is_value || read.value < ohms || !is_three_figures || !below_is_below) {
            ++failures;
            ADD_FAILURE() << hex_float(ohms) << " (" << ohms << ") gave " << bound << " (seed "
                          << seed << ")";
        }
    }
}

}  // namespace
}  // namespace attenuator::cli
