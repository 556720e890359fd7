/*
 * Checks the ticks, labels and ends that the two axis scale functions produce. Fixed tables
 * compare whole label lists for chosen ranges, which pins down the step, the outward rounding and
 * the text at once. Between them, a test over 20000 random ranges checks properties instead of
 * lists: the range is covered, the spacing is even, and each label reads back as its tick.
 */
#include "formats/axis_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "test_seed.h"

namespace attenuator::formats {
namespace {

std::vector<std::string> labels_of(const AxisScale& scale) {
    std::vector<std::string> labels;
    for (const AxisTick& tick : scale.ticks) {
        labels.push_back(tick.label);
    }
    return labels;
}

using Labels = std::vector<std::string>;

TEST(ValueScale, RoundStepsAndExactLabels) {
    struct Case {
        double low;
        double high;
        double minimum_span;
        int unit_exponent;
        Labels labels;
    };
    const Case cases[] = {
        // 24 positions of 2 dB less a little: a step of 2 near the span's fifth.
        {0.0, 13.8, 1.0, 0, {"0", "2", "4", "6", "8", "10", "12", "14"}},
        // Exact decimals: 0.15 and 0.3, not 3 x 0.05 = 0.15000000000000002.
        {0.0, 0.3, 0.01, 0, {"0", "0.05", "0.1", "0.15", "0.2", "0.25", "0.3"}},
        {-0.227,
         0.119,
         0.01,
         0,
         {"-0.25", "-0.2", "-0.15", "-0.1", "-0.05", "0", "0.05", "0.1", "0.15"}},
        // Ohms labelled in kOhm.
        {9140.0, 11400.0, 200.0, 3, {"9", "9.5", "10", "10.5", "11", "11.5"}},
        // A flat line widened about itself to the least span.
        {10000.0, 10000.0, 200.0, 3, {"9.9", "9.95", "10", "10.05", "10.1"}},
        {0.0, 0.0, 0.01, 0, {"-0.006", "-0.004", "-0.002", "0", "0.002", "0.004", "0.006"}},
        // Beyond a millionth of the magnitude no label needs more figures.
        {1.0e7,
         1.0e7 + 1e-3,
         1e-9,
         6,
         {"9.999994", "9.999996", "9.999998", "10", "10.000002", "10.000004", "10.000006"}},
    };
    for (const Case& c : cases) {
        // Every row asks for about 5 intervals. For 0 to 13.8 the raw step is 13.8 / 5 = 2.76,
        // which becomes 2, and the top moves out to 14. That makes 7 intervals: the target is a
        // guide, not a limit.
        const AxisScale scale = value_scale(c.low, c.high, 5, c.minimum_span, c.unit_exponent);
        EXPECT_EQ(labels_of(scale), c.labels) << c.low << " to " << c.high;
        EXPECT_EQ(scale.low, scale.ticks.front().value);
        EXPECT_EQ(scale.high, scale.ticks.back().value);
    }
}

// Over random ranges: the ends hold the range with no tick to spare, the ticks are equally
// spaced, about five intervals, and every label reads back as its tick in the axis's unit.
TEST(ValueScale, HoldsEveryRangeWithReadableTicks) {
    std::mt19937_64 random(testing::test_seed("axis ranges", 5));
    std::uniform_real_distribution<double> magnitude(-4.0, 7.0);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        const double size = std::pow(10.0, magnitude(random));
        const double low = (share(random) - 0.5) * size * 4.0;
        const double high = low + size * share(random);
        const int unit_exponent = (i % 3) * 3;
        // The least span is a thousandth of size, so only about one range in a thousand is
        // narrower and takes the widening path.
        const AxisScale scale = value_scale(low, high, 5, size * 1e-3, unit_exponent);
        ASSERT_GE(scale.ticks.size(), 2u);
        EXPECT_LE(scale.low, low);
        EXPECT_GE(scale.high, high);
        const double least_span = std::max(size * 1e-3, std::max(-low, high) * 1e-6);
        // A range that was not widened has its second tick above low and its last but one below
        // high. A widened one is rounded outwards from new ends, so spare ticks are legitimate and
        // only the width is checked.
        if (high - low >= least_span) {
            EXPECT_GT(scale.ticks[1].value, low);
            EXPECT_LT(scale.ticks[scale.ticks.size() - 2].value, high);
        } else {
            EXPECT_GE(scale.high - scale.low, least_span);
        }
        const std::size_t intervals = scale.ticks.size() - 1;
        // The cutoffs 1.5, 3 and 7 in value_scale keep the span between 3 and 7.5 steps; rounding
        // both ends outwards adds less than two more, so 9 intervals is the most.
        EXPECT_TRUE(intervals >= 2 && intervals <= 9) << intervals << " for " << low << " " << high;
        const double step = scale.ticks[1].value - scale.ticks[0].value;
        for (std::size_t k = 0; k < scale.ticks.size(); ++k) {
            const AxisTick& tick = scale.ticks[k];
            EXPECT_NEAR(tick.value, scale.low + static_cast<double>(k) * step,
                        step * 1e-9 + std::fabs(tick.value) * 1e-15);
            const double read = std::strtod(tick.label.c_str(), nullptr);
            EXPECT_NEAR(read * std::pow(10.0, unit_exponent), tick.value,
                        std::fabs(tick.value) * 1e-15)
                << tick.label;
            EXPECT_LE(tick.label.size(), 12u) << tick.label;
        }
    }
}

TEST(WholeScale, FirstThenMultiplesOfARoundStep) {
    struct Case {
        int first;
        int last;
        Labels labels;
    };
    const Case cases[] = {
        {1, 1, {"1"}},
        {1, 8, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {1, 24, {"1", "4", "6", "8", "10", "12", "14", "16", "18", "20", "22", "24"}},
        {1, 64, {"1", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60"}},
        {1,
         16,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}},
        {1, 17, {"1", "4", "6", "8", "10", "12", "14", "16"}},
        {0, 63, {"0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60"}},
        {0,
         255,
         {"0", "20", "40", "60", "80", "100", "120", "140", "160", "180", "200", "220", "240"}},
    };
    for (const Case& c : cases) {
        // With 16 ticks allowed, 1 to 16 just fits a step of 1, but 1 to 17 would need 17 ticks
        // and moves to a step of 2. The multiple 2 is then dropped, as 2 x (2 - 1) is not above
        // the step.
        const AxisScale scale = whole_scale(c.first, c.last, 16);
        EXPECT_EQ(labels_of(scale), c.labels) << c.first << " to " << c.last;
        EXPECT_EQ(scale.low, c.first);
        // The end is last even where no tick stands: 1 to 17 ends at 17 although its last label is
        // 16.
        EXPECT_EQ(scale.high, c.last);
    }
    // With a named place behind the last (a mute position at 25), 24 gives way to it.
    EXPECT_EQ(labels_of(whole_scale(1, 24, 16, true)),
              (Labels{"1", "4", "6", "8", "10", "12", "14", "16", "18", "20", "22"}));
    // Here 60 stays: the named place is 64, and 2 x (64 - 60) = 8 is more than the step of 5.
    EXPECT_EQ(labels_of(whole_scale(1, 63, 16, true)),
              (Labels{"1", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60"}));
}

}  // namespace
}  // namespace attenuator::formats
