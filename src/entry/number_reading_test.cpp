/*
 * Table-driven checks of the path from a typed answer to its acceptance. Each row pairs a text
 * with the exact value parse_real or parse_long must return; the parse_long rows also pass that
 * value on to step_count_accepted, the same chain that parameter entry runs. A separate test
 * watches the floating-point status flags while extreme texts are read, clearing them first so
 * that earlier work cannot disturb it. The last test checks the range predicates alone, at and
 * near their bounds.
 */
#include "entry/number_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "entry/parameter_ranges.h"
#include "number_checks.h"

namespace attenuator {
namespace {

// Too large a number ends here instead of at infinity: 1e307 has P = 308 and already saturates,
// while 9.99e306 has P = 307 and is still read as itself.
constexpr double LARGEST = std::numeric_limits<double>::max();

using testing::hex_float;

TEST(ParseReal, ReadsTheGrammarAndItsLimits) {
    const struct {
        const char* text;
        // Written as a C++ literal, so the compiler's own conversion is the independent reference
        // for the rounding.
        double expected;
    } cases[] = {
        // No number at all.
        {"", 0.0},
        {"   ", 0.0},
        {".", 0.0},
        {"+", 0.0},
        {"-", -0.0},
        {"- 5", -0.0},
        {"++5", 0.0},
        {"+-5", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"e5", 0.0},
        {".e5", 0.0},
        {"\xa0"
         "5",
         0.0},  // no byte above 127 is white space
        // White space is exactly the six characters.
        {"   4.7", 4.7},
        {"\t\n\v\f\r 3", 3.0},
        // The number ends where the grammar ends.
        {"4.7kOhm", 4.7},
        {"4,7", 4.0},
        {"1 000", 1.0},
        {"1.2.3", 1.2},
        {"1d2", 1.0},
        {"0x10", 0.0},
        {"1e2x", 100.0},
        // Mantissa forms.
        {".5", 0.5},
        {"5.", 5.0},
        {"+8", 8.0},
        {"-5", -5.0},
        {"0", 0.0},
        {"0.0", 0.0},
        {"-0", -0.0},
        {"-0.000", -0.0},
        {"0.0001", 0.0001},
        {"999.999", 999.999},
        {"19.999", 19.999},
        {"00012.5e-1", 1.25},
        {"0.000123456789012345678", 0.000123456789012345678},
        // Digits after the 18th act as zeros.
        {"12345678901234567890", 12345678901234567800.0},
        {"1.23456789012345678999", 1.23456789012345678},
        // Exponents.
        {"1E1", 10.0},
        {"1e3", 1000.0},
        {"2e", 2.0},
        {"2e+", 2.0},
        {"2e-", 2.0},
        {"2E+x", 2.0},
        {"1e-306", 1e-306},
        {"1.5e-306", 1.5e-306},
        {"9.99e306", 9.99e306},
        // Saturation at both ends; the sign still applies.
        {"1e307", LARGEST},
        {"9.9999999999999999e307", LARGEST},
        {"1.7976931348623159e308", LARGEST},
        {"1e999", LARGEST},
        {"1e99999", LARGEST},
        {"1e123456", LARGEST},
        {"-1e999", -LARGEST},
        {"1e-307", 0.0},
        {"9e-307", 0.0},
        {"2.2250738585072014e-308", 0.0},
        {"1e-999", 0.0},
        {"1e-99999", 0.0},
        {"-1e-999", -0.0},
        {"0e999", 0.0},
    };
    for (const auto& c : cases) {
        const double value = parse_real(c.text);
        // Bit patterns are compared because == holds between 0.0 and -0.0: a minus sign lost while
        // reading "-" or "-1e-999" would otherwise pass.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.expected))
            << "text \"" << c.text << "\" gave " << hex_float(value) << ", expected "
            << hex_float(c.expected);
    }
}

TEST(ParseReal, RaisesNoTrappedFloatingPointException) {
    // The reader runs with invalid operation, division by zero and overflow trapping.
    std::feclearexcept(FE_ALL_EXCEPT);
    // The texts lie on both sides of the saturation limits. The flags are sticky and cleared only
    // once, above, so after one failure the later texts fail too; the first text reported is the
    // one to look at.
    for (const char* text : {"1e307", "1e999", "-1e99999", "1.7976931348623159e308", "9.99e306",
                             "1e-306", "1e-307", "1e-99999", "0e999", "-"}) {
        parse_real(text);
        EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0) << text;
    }
}

TEST(ParseLong, ReadsTheGrammarAndSaturates) {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* text;
        std::int32_t expected;
        // What step_count_accepted must say of the value read. Cut to 16 bits, 65600 would become
        // 65600 - 65536 = 64 and pass; cut to 32 bits, 4294967360 = 2^32 + 64 would do the same.
        bool accepted_as_step_count;
    } cases[] = {
        {"64", 64, true},
        {"1", 1, true},
        {"65", 65, false},
        {"0", 0, false},
        {"-1", -1, false},
        {"", 0, false},
        {"   ", 0, false},
        {"-", 0, false},
        {"x5", 0, false},
        {" \t7", 7, true},
        {"64.9", 64, true},
        {"6 4", 6, true},
        {"+8", 8, true},
        {"08", 8, true},
        {"1e2", 1, true},
        // Counts that wrapping would have let through as 64, 1 or 0 are refused on their
        // full value.
        {"65600", 65600, false},
        {"65537", 65537, false},
        {"-65472", -65472, false},
        {"65536", 65536, false},
        {"32768", 32768, false},
        {"4294967360", top, false},
        {"4294967297", top, false},
        // The 32-bit limits.
        {"2147483647", top, false},
        {"2147483648", top, false},
        {"99999999999999999999", top, false},
        {"-2147483648", bottom, false},
        {"-2147483649", bottom, false},
        {"-4294967360", bottom, false},
    };
    for (const auto& c : cases) {
        const std::int32_t value = parse_long(c.text);
        EXPECT_EQ(value, c.expected) << "text \"" << c.text << "\"";
        EXPECT_EQ(step_count_accepted(value), c.accepted_as_step_count)
            << "text \"" << c.text << "\"";
    }
}

TEST(ParameterRanges, AreExclusiveForRealsAndInclusiveForTheCount) {
    EXPECT_FALSE(resistance_accepted(0.0));
    EXPECT_FALSE(resistance_accepted(-0.0));
    // 1e-306 has P = -305, just above the limit at which parse_real gives 0.0, so this tiny answer
    // still counts as positive.
    EXPECT_TRUE(resistance_accepted(1e-306));
    EXPECT_TRUE(resistance_accepted(999.999));
    EXPECT_FALSE(resistance_accepted(1000.0));
    // An answer too large to read comes back as this value, so the upper bound has to refuse it.
    EXPECT_FALSE(resistance_accepted(LARGEST));
    EXPECT_TRUE(step_db_accepted(19.999));
    EXPECT_FALSE(step_db_accepted(20.0));
    EXPECT_FALSE(step_db_accepted(-5.0));
    EXPECT_TRUE(step_count_accepted(1));
    EXPECT_TRUE(step_count_accepted(64));
}

}  // namespace
}  // namespace attenuator
