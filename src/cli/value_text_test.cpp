/*
 * Checks the readers of resistances, decibels, voltages, counts and seeds against tables of
 * accepted and refused texts, and two of them also against generated ones. The value of an
 * accepted double is compared bit for bit, so a reader that multiplies after rounding fails even
 * when it is off by one unit in the last place. For random texts the generator writes each number
 * twice, once in the grammar under test and once as a plain decimal, and strtod turns the second
 * into the expected value. Resistance codes made by the standard library of values are read back
 * as well, which ties the two notations together.
 */
#include "cli/value_text.h"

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

#include "number_checks.h"
#include "standard/resistor_marking.h"
#include "standard/series.h"
#include "test_seed.h"

namespace attenuator::cli {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

using testing::hex_float;
using testing::same_bits;
using testing::significant_digits;

// The text is a std::string rather than a literal because some cases are assembled at run time,
// such as a 1 with 63 zeros behind it.
struct ValueCase {
    std::string text;
    double expected;
};

TEST(ReadResistance, AcceptsTheWaysResistancesAreWritten) {
    // The two texts around 2.47e-324 lie on either side of half the smallest subnormal: the one
    // ending in 8 is just above and rounds up to 5e-324, the one ending in 7 is just below and
    // rounds to zero. The two near 1.797e308 do the same at the upper end, between the largest
    // double and infinity. The exponents of twelve nines would overflow an int if the reader went
    // on accumulating digits; it stops at 99999, which is enough for infinity or zero.
    const ValueCase cases[] = {
        // The forms people write, each exactly the double of its value.
        {"10k", 10000.0},
        {"10K", 10000.0},
        {"4k7", 4700.0},
        {"4.7k", 4700.0},
        {"2M2", 2200000.0},  // 2.2 * 1e6 would be 2200000.0000000005
        {"470", 470.0},
        {"470R", 470.0},
        {"4R7", 4.7},
        {"0.47k", 470.0},
        {"1.001k", 1001.0},  // 1.001 * 1000 would be 1000.9999999999999
        {"8.2M", 8200000.0},
        {"0R47", 0.47},
        {"4.7R", 4.7},
        {"2M", 2e6},
        {"1M0", 1e6},
        {"4k70", 4700.0},
        {"007k5", 7500.0},
        {"1k000001", 1000.001},
        {"0.1", 0.1},
        // Exponents, without a multiplier.
        {"1e4", 10000.0},
        {"4.7e3", 4700.0},
        {"1E4", 10000.0},
        {"1e+4", 10000.0},
        {"1e-3", 0.001},
        {"1e0005", 1e5},
        {"47e-1", 4.7},
        // A sign is read; the ranges refuse what is not above 0.
        {"+10k", 10000.0},
        {"-10k", -10000.0},
        {"0", 0.0},
        {"-0", -0.0},
        {"-0k0", -0.0},
        // Beyond the doubles: infinity or zero, correctly rounded below that.
        {"1e400", INF},
        {"-1e400", -INF},
        {"1e-400", 0.0},
        {"1e999999999999", INF},
        {"1e-999999999999", 0.0},
        {"5e-324", 5e-324},
        {"2.4703282292062328e-324", 5e-324},
        {"2.4703282292062327e-324", 0.0},
        {"1.7976931348623158e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", INF},
        {"179.76931348623158e306", std::numeric_limits<double>::max()},
        // 64 characters are still a value.
        {"1" + std::string(63, '0'), 1e63},
        {"0." + std::string(61, '0') + "1", 1e-62},
    };
    for (const auto& [text, expected] : cases) {
        const ValueRead read = read_resistance(text);
        EXPECT_TRUE(read.is_value) << text;
        // Equality would take -0.0 for 0.0, so the bits are compared; the cases -0 and -0k0 depend
        // on it.
        EXPECT_TRUE(same_bits(read.value, expected))
            << text << " read as " << hex_float(read.value) << ", not " << hex_float(expected);
    }
}

TEST(ReadResistance, RefusesAnythingButAWholeValue) {
    // Case matters for multipliers: 10m and 4r7 are refused although 10M and 4R7 are values. A
    // multiplier and an exponent exclude each other in either order, as in 1e4k and 4k7e3. The
    // last text is built with an explicit length because a plain literal would end at its zero
    // byte and leave 10, which is a value.
    const std::string refused[] = {
        "10 k",
        "10kk",
        "k",
        "1e",
        "4,7k",
        "",
        "4.7k3",
        "1e4k",
        "10m",
        "10 kOhm",
        "10kOhm",
        "10k ",
        " 10k",
        "10k\n",
        "4k7k",
        "4k.7",
        "4.k7",
        "4.",
        ".5",
        "5.",
        "+",
        "-",
        "--5",
        "+-5",
        "1e+",
        "1e-",
        "e4",
        "1e4.5",
        "1e4R",
        "4k7e3",
        "4R7R",
        "4r7",
        "10M0k",
        "1..2",
        "1.2.3",
        "0x10",
        "inf",
        "nan",
        "1_000",
        "1,000",
        "4.7\xce\xa9",
        "4k7\xe2\x80\x8b",
        "1 e4",
        "1e 4",
        // One character beyond the 64 that a value may have.
        "1" + std::string(64, '0'),
        std::string("10\0k", 4),
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(read_resistance(text).is_value) << "'" << text << "'";
    }
}

// The parts list's order codes are what a builder may type back: every value of every
// series reads as itself.
TEST(ReadResistance, ReadsEveryOrderCodeOfTheSeriesBack) {
    for (const standard::Series series : standard::ALL_SERIES) {
        for (const double value : standard::series_values(series)) {
            const std::string code = standard::order_code(value);
            const ValueRead read = read_resistance(code);
            // The comparison is exact, without a tolerance: the code has to lead back to the very
            // double that the series holds.
            EXPECT_TRUE(read.is_value && read.value == value) << code << " for " << value;
        }
    }
}

// The picture names a design's resistances by their exact codes: random values of the
// command line's range read back as themselves.
TEST(ReadResistance, ReadsEveryExactCodeBack) {
    std::mt19937_64 generator(testing::test_seed("exact codes", 23));
    // Drawing the exponent instead of the value spreads the samples evenly over the decades from 1
    // to 10^7 ohms. A uniform draw of the value itself would put about nine tenths of them above
    // 10^6.
    std::uniform_real_distribution<double> exponent(0.0, 7.0);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::pow(10.0, exponent(generator));
        const std::string code = standard::resistance_code(value);
        const ValueRead read = read_resistance(code);
        EXPECT_TRUE(read.is_value && same_bits(read.value, value))
            << code << " for " << hex_float(value);
    }
}

TEST(ReadDecibels, AcceptsANumberWithOrWithoutItsUnit) {
    // The unit is accepted in any mix of cases, and an exponent may stand before it: 1e1dB is 10.
    // Out of range the reader still reports a value, infinity for 1e400dB, and leaves the refusal
    // to the range check.
    const ValueCase cases[] = {
        {"3", 3.0},       {"3dB", 3.0},       {"3db", 3.0},     {"3DB", 3.0},
        {"3Db", 3.0},     {"1.5dB", 1.5},     {"0.75dB", 0.75}, {"1e1dB", 10.0},
        {"3e-1", 0.3},    {"19.999", 19.999}, {"-3", -3.0},     {"+0.5dB", 0.5},
        {"1e400dB", INF}, {"0.1", 0.1},       {"20", 20.0},     {"007", 7.0},
    };
    for (const auto& [text, expected] : cases) {
        const ValueRead read = read_decibels(text);
        EXPECT_TRUE(read.is_value) << text;
        EXPECT_TRUE(same_bits(read.value, expected))
            << text << " read as " << hex_float(read.value) << ", not " << hex_float(expected);
    }
}

TEST(ReadDecibels, RefusesOtherUnitsBlanksAndMultipliers) {
    // The k and R of resistances are no part of this grammar, so 3k and 4k7 fail here. 3d, 3dBm
    // and 3dBdB show that what follows the number must be the unit as a whole, neither a beginning
    // of it nor more than it.
    const std::string refused[] = {
        "3 dB",  "dB",  "3dBm", "3d", "3B",
        "3k",    "3R",  "3.dB", "",   "3dB ",
        " 3",    "3,5", "1e",   "3.", ".5",
        "3dBdB", "4k7", "3e1k", "+",  "3 ",
        "3dB\n", "inf", "nan",  "3-", "1" + std::string(64, '0'),
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(read_decibels(text).is_value) << "'" << text << "'";
    }
}

TEST(ReadVoltage, VoltsOrMillivolts) {
    // Millivolts are scaled by lowering the decimal exponent by 3 before the conversion, so there
    // is a single rounding. For 3.3e1mV the written exponent 1 becomes -2, and 3.3e-2 converts to
    // the double nearest 0.033.
    const ValueCase cases[] = {
        {"2", 2.0},       {"2V", 2.0},       {"2v", 2.0},        {"775mV", 0.775},
        {"775mv", 0.775}, {"0.775V", 0.775}, {"1.5V", 1.5},      {"1e3V", 1000.0},
        {"1mV", 0.001},   {"0.1mV", 1e-4},   {"3.3e1mV", 0.033},
    };
    for (const auto& [text, expected] : cases) {
        const ValueRead read = read_voltage(text);
        EXPECT_TRUE(read.is_value) << text;
        EXPECT_TRUE(same_bits(read.value, expected))
            << text << " read as " << hex_float(read.value) << ", not " << hex_float(expected);
    }
    // Only mV and mv mean thousandths; a capital M is refused rather than read as either milli or
    // mega. A unit without a number is no value.
    for (const char* text :
         {"", "V", "2 V", "2MV", "2kV", "2mVV", "2Vm", "2dB", "2k", "mV", "2uV", "0x2", "2,5V"}) {
        EXPECT_FALSE(read_voltage(text).is_value) << text;
    }
}

TEST(ReadCount, ReadsDecimalDigitsOnly) {
    // The reader limits its running value after each digit, so 26 nines cannot overflow its 64-bit
    // integer and still count as a value.
    const struct {
        std::string text;
        std::int32_t expected;
    } cases[] = {
        {"5", 5},
        {"064", 64},
        {"0", 0},
        {"2147483647", 2147483647},
        // Beyond INT32_MAX the value stays there, so that the range refuses it.
        {"2147483648", 2147483647},
        {"99999999999999999999999999", 2147483647},
    };
    for (const auto& [text, expected] : cases) {
        const CountRead read = read_count(text);
        EXPECT_TRUE(read.is_value) << text;
        EXPECT_EQ(read.value, expected) << text;
    }
    // The last text is a full-width digit five, several bytes in UTF-8, none of which is an ASCII
    // digit.
    for (const char* text : {"", "+5", "-5", "5.0", "1e1", " 5", "5 ", "5x", "0x10", "５"}) {
        EXPECT_FALSE(read_count(text).is_value) << "'" << text << "'";
    }
}

TEST(ReadSeed, ReadsDecimalDigitsUpToTheLargestUnsigned64) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"0", 0},
        {"1", 1},
        {"007", 7},
        {"18446744073709551615", 18446744073709551615u},
    };
    for (const auto& [text, expected] : cases) {
        const SeedRead read = read_seed(text);
        EXPECT_TRUE(read.is_value) << text;
        EXPECT_EQ(read.value, expected) << text;
    }
    // Unlike a count, a seed that is too large is refused instead of limited: 18446744073709551616
    // is 2^64, one more than the largest accepted.
    for (const char* text : {"", "-", "-0", "-1", "+1", " 1", "1 ", "1.5", "1e1", "0x10",
                             "18446744073709551616", "99999999999999999999999"}) {
        EXPECT_FALSE(read_seed(text).is_value) << "'" << text << "'";
    }
}

// A random resistance text over the whole grammar, and the same number written as a plain
// decimal (digits and at most one point), which strtod reads with correct rounding.
struct RandomValueText {
    std::string text;
    std::string plain;
};

// Draws everything from one generator, so the seed and the sequence of calls fix the texts.
// Adding, removing or reordering a draw changes all samples after it.
class ValueTextSource {
  public:
    explicit ValueTextSource(std::uint64_t seed) : rng_(seed) {}

    // form: 0 plain number with an optional exponent, 1 with a multiplier behind it, 2 with
    // the multiplier standing for the point.
    RandomValueText next(int form) {
        std::string text;
        std::string sign;
        // Half of the texts carry no sign, a quarter a minus and a quarter a plus.
        switch (below(4)) {
            case 0:
                sign = "-";
                break;
            case 1:
                sign = "+";
                break;
            default:
                break;
        }
        // One time in three the run may have up to 25 digits, more than a double can hold, which
        // exercises the rounding; otherwise it has at most 4. The longest text is 59 characters: a
        // sign, 25 digits, a point, 25 digits, then e, a sign, two zeros and three digits. That
        // stays within the 64 the readers accept, even with a unit behind it; longer runs would
        // make them refuse valid numbers.
        const std::string whole = digits(1 + below(below(3) == 0 ? 25 : 4));
        std::string fraction = below(2) == 0 ? digits(1 + below(below(3) == 0 ? 25 : 4)) : "";
        long shift = 0;
        text = sign + whole;
        // The fraction may be empty here, which gives forms such as 4k.
        if (form == 2) {
            const char letter = multiplier_letter();
            text += letter;
            text += fraction;
            shift = power_of(letter);
        } else {
            if (!fraction.empty()) {
                text += '.' + fraction;
            }
            if (form == 1) {
                const char letter = multiplier_letter();
                text += letter;
                shift = power_of(letter);
            } else if (below(3) != 0) {
                // A quarter of the exponents range from -400 to 400, to reach overflow, subnormals
                // and zero; the others stay within -30 to 30.
                shift = below(4) == 0 ? static_cast<long>(below(801)) - 400
                                      : static_cast<long>(below(61)) - 30;
                text += below(2) == 0 ? 'e' : 'E';
                if (shift < 0) {
                    text += '-';
                } else if (below(2) == 0) {
                    text += '+';
                }
                // Up to two zeros may lead the exponent. The sign is already written, hence the
                // absolute value.
                text += std::string(below(3), '0') + std::to_string(std::labs(shift));
            }
        }
        // The point belongs after the whole digits, moved right by the power of ten. For 4k7 the
        // digits are 47 and the point goes after 1 + 3 = 4 of them, which gives 4700.
        return {text,
                sign + plain_decimal(whole + fraction, static_cast<long>(whole.size()) + shift)};
    }

  private:
    std::uint64_t below(std::uint64_t bound) {
        // The distribution includes both ends, hence bound - 1. The bound must be at least 1,
        // since 0 would wrap round to the largest unsigned value.
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(rng_);
    }
    std::string digits(std::uint64_t count) {
        std::string out;
        for (std::uint64_t i = 0; i < count; ++i) {
            out += static_cast<char>('0' + below(10));
        }
        return out;
    }
    char multiplier_letter() { return "RkKM"[below(4)]; }
    static long power_of(char letter) { return letter == 'R' ? 0 : letter == 'M' ? 6 : 3; }

    // The digits with the point after the first point_at of them (which may lie before the
    // first or beyond the last).
    static std::string plain_decimal(const std::string& all, long point_at) {
        const long size = static_cast<long>(all.size());
        // With the digits 47, a point_at of 0 gives 0.47 and -2 gives 0.0047.
        if (point_at <= 0) {
            return "0." + std::string(static_cast<std::size_t>(-point_at), '0') + all;
        }
        if (point_at >= size) {
            return all + std::string(static_cast<std::size_t>(point_at - size), '0');
        }
        return all.substr(0, static_cast<std::size_t>(point_at)) + "." +
               all.substr(static_cast<std::size_t>(point_at));
    }

    std::mt19937_64 rng_;
};

TEST(ReadResistance, AgreesWithStrtodOnRandomTexts) {
    const std::uint64_t seed = testing::test_seed("ReadResistance random texts", 20260613);
    ValueTextSource source(seed);
    int failures = 0;
    // The three forms take turns. The limit on failures is tested between samples only, so the
    // last sample still reports all of its own.
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        const RandomValueText sample = source.next(i % 3);
        const ValueRead read = read_resistance(sample.text);
        const double expected = std::strtod(sample.plain.c_str(), nullptr);
        if (!read.is_value || !same_bits(read.value, expected)) {
            ++failures;
            ADD_FAILURE() << sample.text << " (" << sample.plain << ") read as "
                          << (read.is_value ? hex_float(read.value) : "no value") << ", strtod "
                          << hex_float(expected) << " (seed " << seed << ")";
        }
        // Nothing may follow the value, and nothing stand before it.
        for (const char* after : {" ", ",", ".", "x", "+", "-", "_", "\n"}) {
            if (read_resistance(sample.text + after).is_value) {
                ++failures;
                ADD_FAILURE() << sample.text << after << " accepted (seed " << seed << ")";
            }
        }
        // Plus and minus are left out of these, unlike above, because a sign before an unsigned
        // sample makes a valid text.
        for (const char* before : {" ", ",", ".", "x", "_", "\n"}) {
            if (read_resistance(before + sample.text).is_value) {
                ++failures;
                ADD_FAILURE() << before << sample.text << " accepted (seed " << seed << ")";
            }
        }
    }
}

TEST(ReadDecibels, AgreesWithStrtodOnRandomTexts) {
    const std::uint64_t seed = testing::test_seed("ReadDecibels random texts", 20260614);
    ValueTextSource source(seed);
    int failures = 0;
    for (int i = 0; i < 50000 && failures < 10; ++i) {
        // Form 0 only, as decibels take no multiplier.
        const RandomValueText sample = source.next(0);
        // Even samples go without a unit, and the odd ones alternate between dB and db. The unit
        // does not change the number, so the plain decimal still gives the expected value.
        const std::string text = sample.text + (i % 2 == 0 ? "" : i % 4 == 1 ? "dB" : "db");
        const ValueRead read = read_decibels(text);
        const double expected = std::strtod(sample.plain.c_str(), nullptr);
        if (!read.is_value || !same_bits(read.value, expected)) {
            ++failures;
            ADD_FAILURE() << text << " (" << sample.plain << ") read as "
                          << (read.is_value ? hex_float(read.value) : "no value") << ", strtod "
                          << hex_float(expected) << " (seed " << seed << ")";
        }
    }
}

}  // namespace
}  // namespace attenuator::cli
