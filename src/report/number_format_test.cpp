#include "report/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "number_checks.h"

namespace attenuator {
namespace {

std::string fixed(double value) {
    char text[FIXED_TEXT_MAX];
    return std::string(text, format_fixed_8_4(value, text));
}

std::string int2(std::int16_t value) {
    char text[INT_TEXT_MAX];
    return std::string(text, format_int_2(value, text));
}

using testing::hex_float;

struct FixedCase {
    double value;
    const char* expected;
};

TEST(FormatFixed, MatchesTheReportConventions) {
    const double largest = std::numeric_limits<double>::max();
    const std::string largest_text = "179769313486231571" + std::string(309 - 18, '0') + ".0000";
    const FixedCase cases[] = {
        // Ordinary report values, right-aligned in eight columns.
        {2.9205, "  2.9205"},
        {0.5, "  0.5000"},
        {10.0, " 10.0000"},
        {100.0, "100.0000"},
        {-1.16449, " -1.1645"},
        {-90.9091, "-90.9091"},
        // Exact binary ties at the fourth decimal go to the even digit.
        {1.03125, "  1.0312"},
        {1.09375, "  1.0938"},
        {-1.03125, " -1.0312"},
        {0.00015, "  0.0001"},  // the double lies below the tie
        // Around half of the last place: the stored double decides.
        {0.00005, "  0.0001"},  // stored a little above 0.00005
        {std::nextafter(0.00005, 0.0), "  0.0000"},
        {0.000050000000000001, "  0.0001"},
        {0.00009999, "  0.0001"},
        {0.99995, "  1.0000"},  // stored above the tie, carries into the units
        // The sign follows the stored value.
        {-0.0, " -0.0000"},
        {-0.00001, " -0.0000"},
        {-0.00004999, " -0.0000"},
        {0.0, "  0.0000"},
        {std::numeric_limits<double>::denorm_min(), "  0.0000"},
        // Longer texts widen the field.
        {1000.0, "1000.0000"},
        {-100.0, "-100.0000"},
        {999.99995, "1000.0000"},
        {99999999999999.99, "99999999999999.9844"},
        // From 1e14 on only 18 significant digits are generated, the rest print as 0.
        {1e14, "100000000000000.0000"},
        {123456789012345.6789, "123456789012345.6720"},
        {100000000000000.0625, "100000000000000.0620"},  // tie at the 18th digit, even
        {100000000000000.1875, "100000000000000.1880"},  // tie at the 18th digit, odd
        {1e15 + 0.3, "1000000000000000.2500"},
        {2.5e16 + 3, "25000000000000004.0000"},
        {1.2345678901234568e20, "123456789012345684000.0000"},
        {1e23, "99999999999999991600000.0000"},
        {-1e23, "-99999999999999991600000.0000"},
        {largest, largest_text.c_str()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed(c.value), c.expected) << "input " << hex_float(c.value);
    }
}

TEST(FormatFixed, NeverExceedsTheDeclaredMaximum) {
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max()).size(), FIXED_TEXT_MAX);
}

TEST(FormatInt, RightAlignsInTwoColumns) {
    const struct {
        std::int16_t value;
        const char* expected;
    } cases[] = {{1, " 1"}, {0, " 0"}, {64, "64"}, {-5, "-5"}, {100, "100"}, {-32768, "-32768"}};
    for (const auto& c : cases) {
        EXPECT_EQ(int2(c.value), c.expected) << "input " << c.value;
    }
}

}  // namespace
}  // namespace attenuator
