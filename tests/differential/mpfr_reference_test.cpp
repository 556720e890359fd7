// The references and the case generators behind the differential tests: the references
// give the known answers of the report's rules, and the generators reach every class of
// input the differential tests claim to cover.
#include "mpfr_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "differential_run.h"
#include "double_samples.h"
#include "number_texts.h"

namespace attenuator::differential {
namespace {

constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr std::int32_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
// Most of the floors below are fractions of this count, but a few are absolute numbers and need a
// fresh look if it changes.
constexpr int DRAWS = 200'000;
// The last 4096 doubles below the largest.
constexpr std::uint64_t TOP_OF_RANGE_BITS = 0x7fefffffffffffffULL - 4096;

// Compared as whole text, so the padding to eight columns and the minus sign of a zero are checked
// along with the digits. The rows lie on both sides of 1e14, where the rule changes from four
// decimals to eighteen digits.
TEST(ReferenceFixed, GivesTheKnownTexts) {
    const struct {
        double value;
        std::string expected;
    } cases[] = {
        {1.03125, "  1.0312"},  // exact tie, even digit kept
        {1.09375, "  1.0938"},  // exact tie, odd digit rounded up
        {0.00005, "  0.0001"},  // the stored double lies above the tie
        {std::nextafter(0.00005, 0.0), "  0.0000"},
        {0.99995, "  1.0000"},  // carries into the units
        {-0.0, " -0.0000"},
        {-0.00004, " -0.0000"},
        {-90.9091, "-90.9091"},
        {99999999999999.99, "99999999999999.9844"},
        {1e14, "100000000000000.0000"},
        {100000000000000.0625, "100000000000000.0620"},  // tie at the 18th digit
        {100000000000000.1875, "100000000000000.1880"},
        {1e23, "99999999999999991600000.0000"},
        {-LARGEST, "-179769313486231571" + std::string(291, '0') + ".0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reference_fixed_8_4(c.value), c.expected) << hex_float(c.value);
    }
}

// Many rows hold a character that ends the number early, and what came before it must still count:
// "1.2.3" gives 1.2 and "0x10" gives 0. The 0xa0 row is written as two literals because a hex
// escape would otherwise take the 5 as one more of its digits.
TEST(ReferenceParseReal, GivesTheKnownValues) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"9007199254740993", 9007199254740992.0},  // halfway, to even
        {"9007199254740995", 9007199254740996.0},
        // Only 18 digits count: the cut mantissa is an exact tie again.
        {"9007199254740993.00000001", 9007199254740992.0},
        {"1e307", LARGEST},  // P = 308
        {"9.9e306", 9.9e306},
        {"0.1e-305", 1e-306},  // P = -305
        {"1e-307", 0.0},       // P = -306
        {"1e99999", LARGEST},
        {"-1e-99999", -0.0},
        {" \t\n\v\f\r7", 7.0},
        {"\xa0"
         "5",
         0.0},
        {"-", -0.0},
        {"- 5", -0.0},
        {"-000.000", -0.0},
        {"++5", 0.0},
        {"1.5e+-3", 1.5},
        {"1.2.3", 1.2},
        {".5", 0.5},
        {"5.", 5.0},
        {"0x10", 0.0},
        {"1,5", 1.0},
        {"1d5", 1.0},
        {"00.00125E3", 1.25},
    };
    for (const auto& c : cases) {
        const double value = reference_parse_real(c.text);
        // Bit patterns are compared because 0.0 == -0.0 holds, so an ordinary comparison would
        // miss a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.expected))
            << quoted_bytes(c.text) << " gave " << hex_float(value);
    }
}

// Pairs of rows sit at each limit and one past it. The long row of nines takes the branch for more
// than eighteen digits, while the row of zeros before 42 must not.
TEST(ReferenceParseLong, SaturatesAtTheThirtyTwoBitLimits) {
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"2147483647", INT32_HIGH},
        {"2147483648", INT32_HIGH},
        {"-2147483648", INT32_LOW},
        {"-2147483649", INT32_LOW},
        {"99999999999999999999999", INT32_HIGH},
        {"000000000000000000000000042", 42},
        {"  -0012x", -12},
        {"12.9", 12},
        {"+-5", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reference_parse_long(c.text), c.expected) << quoted_bytes(c.text);
    }
}

TEST(DoubleSamples, ReachEveryClassOfValue) {
    // A fixed seed makes the draws, and so the counts below, repeat from run to run with the same
    // standard library.
    std::mt19937_64 rng(1);
    std::set<int> binary_exponents;
    int negative = 0, negative_zero = 0, subnormal = 0, capped = 0, fourth_decimal_tie = 0,
        eighteenth_digit_tie = 0, top_of_range = 0;
    for (int i = 0; i < DRAWS; ++i) {
        const double value = draw_report_double(rng);
        // Ends the test at once, since the exponent and the classes counted below mean nothing for
        // an infinity or a NaN.
        ASSERT_TRUE(std::isfinite(value));
        const double magnitude = std::fabs(value);
        // ilogb of zero is a special value, not an exponent, so a zero is entered as 1.0.
        // Subnormals add exponents below -1022.
        binary_exponents.insert(std::ilogb(magnitude == 0.0 ? 1.0 : magnitude));
        negative += std::signbit(value) ? 1 : 0;
        negative_zero += value == 0.0 && std::signbit(value) ? 1 : 0;
        subnormal += std::fpclassify(value) == FP_SUBNORMAL ? 1 : 0;
        // From 1e14 on reference_fixed_8_4 keeps eighteen digits instead of four decimals.
        capped += magnitude >= 1e14 ? 1 : 0;
        // Positive doubles are ordered as their bit patterns are, so one integer comparison finds
        // the values next to the largest.
        top_of_range += std::bit_cast<std::uint64_t>(magnitude) >= TOP_OF_RANGE_BITS ? 1 : 0;
        // Multiplying by a power of two is exact, so these find the exact ties.
        fourth_decimal_tie += magnitude < 1e14 && std::fmod(magnitude * 32, 2.0) == 1.0 ? 1 : 0;
        // Counts the odd multiples of 1/16: 100000000000000.0625 x 16 is 1600000000000001, which
        // is odd. From 2^49 on doubles lie at least 1/8 apart, so there are none to find.
        eighteenth_digit_tie +=
            magnitude >= 1e14 && magnitude < 0x1p49 && std::fmod(magnitude * 16, 2.0) == 1.0 ? 1
                                                                                             : 0;
    }
    // Two of the twelve generators draw uniform bit patterns, some 33,000 values or about 16 for
    // each normal exponent, so nearly all of them should turn up.
    EXPECT_GE(binary_exponents.size(), 2000u);  // of 2046 normal exponents and subnormals
    // The sign is an even choice for each draw, so about half are expected and these bounds are
    // wide.
    EXPECT_GT(negative, DRAWS / 3);
    EXPECT_LT(negative, DRAWS * 2 / 3);
    // One draw in twelve is tiny, a quarter of those are zero and half of these negative: about
    // 2,000 expected. The floor only shows that the class is reached.
    EXPECT_GT(negative_zero, 100);
    EXPECT_GT(subnormal, 1000);
    EXPECT_GT(capped, DRAWS / 10);
    EXPECT_GT(top_of_range, 100);
    EXPECT_GT(fourth_decimal_tie, DRAWS / 20);
    EXPECT_GT(eighteenth_digit_tie, DRAWS / 50);
}

TEST(NumberTexts, FitTheFieldAndReachEveryForm) {
    std::mt19937_64 rng(2);
    int saturated = 0, negative_zero = 0, tiny = 0, refused = 0, high_bytes = 0, long_mantissa = 0;
    for (int i = 0; i < DRAWS; ++i) {
        const std::string text = draw_number_text(rng);
        ASSERT_LE(text.size(), TEXT_LENGTH_MAX);
        // A NUL would end the text early for a reader of C strings, and reference_parse_real does
        // not take one.
        ASSERT_EQ(text.find('\0'), std::string::npos);
        const double value = reference_parse_real(text);
        // Equality is exact here because saturation returns the largest double itself.
        saturated += std::fabs(value) == LARGEST ? 1 : 0;
        negative_zero += value == 0.0 && std::signbit(value) ? 1 : 0;
        // Zero is left out, so that numbers too small for the grammar, which come back as zero, do
        // not pass for tiny ones.
        tiny += value != 0.0 && std::fabs(value) < 1e-295 ? 1 : 0;
        // Judged by the text and not by the value: these are spellings other readers may accept
        // but at which reference_parse_real stops.
        refused += text.find_first_of(",xdD") != std::string::npos ||
                           text.find("inf") != std::string::npos ||
                           text.find("nan") != std::string::npos
                       ? 1
                       : 0;
        // Bytes above ASCII; 0x85 and 0xa0 are white space in Latin-1, so a reader that follows
        // the locale could skip them.
        high_bytes += text.find_first_of("\x80\x85\xa0\xc3\xff") != std::string::npos ? 1 : 0;
        long_mantissa += text.find_first_not_of("0123456789") >= 16 ? 1 : 0;
    }
    // One floor for all six classes: each needs more than 1,000 of the 200,000 texts.
    for (const int count : {saturated, negative_zero, tiny, refused, high_bytes, long_mantissa}) {
        EXPECT_GT(count, DRAWS / 200);
    }
}

TEST(IntegerTexts, ReachBothLimitsAndTheRangeBetween) {
    std::mt19937_64 rng(3);
    int high = 0, low = 0, inside = 0;
    for (int i = 0; i < DRAWS; ++i) {
        const std::string text = draw_integer_text(rng);
        ASSERT_LE(text.size(), TEXT_LENGTH_MAX);
        const std::int32_t value = reference_parse_long(text);
        // Counts the limit itself as well as everything saturated to it.
        high += value == INT32_HIGH ? 1 : 0;
        low += value == INT32_LOW ? 1 : 0;
        // Zero is not counted as inside, since a text without digits gives 0 too and would hide a
        // lack of real numbers.
        inside += value != INT32_HIGH && value != INT32_LOW && value != 0 ? 1 : 0;
    }
    EXPECT_GT(high, DRAWS / 50);
    EXPECT_GT(low, DRAWS / 50);
    EXPECT_GT(inside, DRAWS / 10);
}

}  // namespace
}  // namespace attenuator::differential
