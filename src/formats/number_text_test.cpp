/*
 * Checks the number writer in two ways: against fixed texts, and against a slow search with printf
 * and strtod over random doubles. One generator draws raw bit patterns and the other decimals of 1
 * to 16 digits, and both pass their values to check_against_reference. That function counts
 * mismatches in the caller's counter, so a broken writer ends the loop after ten reports, and it
 * prints the seed with each one. The last test covers cells, where a number is appended and
 * anything else must leave the string alone.
 */
#include "formats/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "number_checks.h"
#include "test_seed.h"

namespace attenuator::formats {
namespace {

using testing::hex_float;
using testing::significant_digits;

// Compares bits, not values: -0.0 == 0.0 holds, so a lost minus sign would pass otherwise. The
// test of *end rejects a text of which strtod reads only the beginning.
bool reads_back_as(const std::string& text, double value) {
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    return *end == '\0' &&
           std::bit_cast<std::uint64_t>(read) == std::bit_cast<std::uint64_t>(value);
}

// The slow reference: the fewest significant digits (1 to 17) with which printf's exact
// rounding reads back as the value.
int fewest_digits(double value) {
    // %e counts the digits behind the point, hence precision - 1. For 1.5 the first try writes
    // "2e+00", which reads back as 2, and the second "1.5e+00", so the answer is 2.
    for (int precision = 1; precision < 17; ++precision) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
        if (reads_back_as(text, value)) {
            return precision;
        }
    }
    // Needs no try, as 17 significant digits tell any two doubles apart.
    return 17;
}

TEST(ShortestText, WritesTheShortestTextThatReadsBack) {
    constexpr double LARGEST = std::numeric_limits<double>::max();
    constexpr double SMALLEST_NORMAL = std::numeric_limits<double>::min();
    // The cases next to a change of notation pin down ties: 10000 and 1e+04 both take five
    // characters and the plain form wins, while 100000 takes six against five for 1e+05.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {100.0, "100"},
        {1e5, "1e+05"},  // shorter than 100000
        {123456.0, "123456"},
        {1e21, "1e+21"},
        {0.001, "0.001"},
        {1e-7, "1e-07"},
        {10000.0, "10000"},
        {5e-324, "5e-324"},
        {LARGEST, "1.7976931348623157e+308"},
        {SMALLEST_NORMAL, "2.2250738585072014e-308"},
        {-SMALLEST_NORMAL, "-2.2250738585072014e-308"},  // the longest of all
        {2920.5421561586213, "2920.5421561586213"},
        {7618.829679172469, "7618.829679172469"},
        {11111.111111111111, "11111.111111111111"},
        {0.1 + 0.2, "0.30000000000000004"},
        {9007199254740993.0, "9007199254740992"},
        // Whole numbers from 2^53 on: the shortest digits, then zeros, not the exact digits.
        {123456789012345680000.0, "123456789012345680000"},
        {18446744073709551616.0, "18446744073709552000"},
        {-9223372036854775808.0, "-9223372036854776000"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(shortest_text(value), expected) << hex_float(value);
    }
    // Outside what the formats take, but still a text of the value and not a number.
    EXPECT_EQ(shortest_text(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(shortest_text(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(shortest_text(std::nan("")), "nan");
    // Negating a NaN flips its sign bit, which shows in the text as a minus.
    EXPECT_EQ(shortest_text(-std::nan("")), "-nan");
    // Exactly as long as the longest text, with no room for a terminator: only the returned length
    // says where a text ends.
    char longest[SHORTEST_TEXT_MAX];
    EXPECT_EQ(shortest_text(-SMALLEST_NORMAL, longest), SHORTEST_TEXT_MAX);
}

// Every finite double: the text reads back exactly, has the reference's number of digits
// and fits the buffer.
void check_against_reference(double value, std::uint64_t seed, int& failures) {
    char buffer[SHORTEST_TEXT_MAX];
    const std::size_t length = shortest_text(value, buffer);
    const std::string text(buffer, length);
    const int expected_digits = fewest_digits(value);
    // Reading back and counting digits are both needed: 17 digits would read back but may be too
    // many, and the right number of digits can still name a neighbouring double. The last
    // condition holds the string overload to the same text as the buffer one.
    if (length > SHORTEST_TEXT_MAX || !reads_back_as(text, value) ||
        significant_digits(text) != expected_digits || text != shortest_text(value)) {
        ++failures;
        ADD_FAILURE() << hex_float(value) << " written as " << text << ", the reference has "
                      << expected_digits << " digits (seed " << seed << ")";
    }
}

TEST(ShortestText, AgreesWithTheReferenceOnRandomBitPatterns) {
    const std::uint64_t seed = testing::test_seed("ShortestText random bit patterns", 20260617);
    std::mt19937_64 rng(seed);
    int failures = 0;
    for (int i = 0; i < 40000 && failures < 10; ++i) {
        // Random bits spread the exponents evenly, so tiny and huge values come up as often as
        // ordinary ones. Infinities and NaNs come up too and are passed over.
        const double value = std::bit_cast<double>(rng());
        if (std::isfinite(value)) {
            check_against_reference(value, seed, failures);
        }
    }
}

// Numbers with few digits, as the resistances and attenuations of designs have them: here
// the shortest text is much shorter than 17 digits.
TEST(ShortestText, AgreesWithTheReferenceOnShortDecimals) {
    const std::uint64_t seed = testing::test_seed("ShortestText short decimals", 20260618);
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> digit_count(1, 16);
    std::uniform_int_distribution<int> exponent(-30, 30);
    int failures = 0;
    for (int i = 0; i < 50000 && failures < 10; ++i) {
        // Builds texts such as "00420e-7". Leading zeros are allowed, and nothing but zeros gives
        // 0.0. With at most 16 digits and exponents within 30 of zero, the values stay far from
        // overflow and underflow.
        std::string text;
        const int count = digit_count(rng);
        for (int d = 0; d < count; ++d) {
            text += static_cast<char>('0' + rng() % 10);
        }
        text += 'e';
        text += std::to_string(exponent(rng));
        check_against_reference(std::strtod(text.c_str(), nullptr), seed, failures);
    }
}

TEST(AppendNumber, AppendsNumbersAndLeavesOtherCellsOut) {
    // The two 64-bit limits are the longest whole numbers, 20 characters each. The lowest one is
    // written as a subtraction because 9223372036854775808 does not fit the signed type before the
    // minus applies.
    const std::pair<Cell, const char*> numbers[] = {
        {Cell{0.1}, "0.1"},
        {Cell{-0.0}, "-0"},
        {Cell{1e300}, "1e+300"},
        {Cell{std::int64_t{-9223372036854775807 - 1}}, "-9223372036854775808"},
        {Cell{std::uint64_t{18446744073709551615u}}, "18446744073709551615"},
    };
    for (const auto& [cell, expected] : numbers) {
        std::string out = "x,";
        EXPECT_TRUE(append_number(out, cell)) << expected;
        EXPECT_EQ(out, std::string("x,") + expected);
    }
    // The type a cell holds decides, not its characters: the text "1" is refused like the default
    // cell.
    for (const Cell& cell : {Cell{}, Cell{std::string_view("1")}}) {
        std::string out = "x,";
        EXPECT_FALSE(append_number(out, cell));
        EXPECT_EQ(out, "x,");
    }
}

}  // namespace
}  // namespace attenuator::formats
