/*
 * Checks sets made from a series and from own values: their order, step and hundredths flag, the
 * input they refuse, the lifetime of their storage and the windows values_around cuts from them.
 * Results are copied into vectors for comparison, since a span has no equality operator.
 */
#include "standard/value_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace attenuator::standard {
namespace {

TEST(ValueSet, ASeriesIsItsValuesAndItsStep) {
    for (const Series series : ALL_SERIES) {
        const ValueSet set(series);
        ASSERT_EQ(set.series(), series);
        // Equal addresses, not just equal contents: the set has to view the table of the series
        // without copying it.
        EXPECT_EQ(set.values().data(), series_values(series).data());
        EXPECT_EQ(set.values().size(), series_values(series).size());
        EXPECT_EQ(set.step(), series_step(series));
        EXPECT_TRUE(set.whole_hundredths());
    }
}

TEST(ValueSet, OwnValuesSortedOnceWithTheirWidestGap) {
    struct Case {
        std::vector<double> given;
        std::vector<double> values;
        double step;
        bool whole_hundredths;
    };
    // The expected steps are written as the same quotients the code forms. In the last two rows
    // the flag is false because 4712.345 and 1.005 have a third decimal, while 4712.34 and 4712.5
    // fit in hundredths.
    const Case cases[] = {
        {{4700.0}, {4700.0}, 1.0, true},
        // The widest gap, 10k to 15k, not the first or the last.
        {{15e3, 10e3, 8200.0, 10e3, 10e3, 16e3},
         {8200.0, 10e3, 15e3, 16e3},
         15e3 / 10e3 - 1.0,
         true},
        // A gap wider than a factor of two counts as one.
        {{1.0, 10e6}, {1.0, 10e6}, 1.0, true},
        {{1.0, 2.0}, {1.0, 2.0}, 1.0, true},
        {{4712.5, 4712.34}, {4712.34, 4712.5}, 4712.5 / 4712.34 - 1.0, true},
        {{4712.345, 5000.0}, {4712.345, 5000.0}, 5000.0 / 4712.345 - 1.0, false},
        {{1.005}, {1.005}, 1.0, false},
    };
    for (const Case& c : cases) {
        const ValueSet set = ValueSet::of_values(c.given);
        EXPECT_FALSE(set.series());
        EXPECT_EQ(std::vector<double>(set.values().begin(), set.values().end()), c.values);
        EXPECT_DOUBLE_EQ(set.step(), c.step) << c.given.front();
        EXPECT_EQ(set.whole_hundredths(), c.whole_hundredths) << c.given.front();
    }
}

TEST(ValueSet, OwnValuesOutsideTheRangeOrNoneAreRefused) {
    EXPECT_THROW((void)ValueSet::of_values({}), std::invalid_argument);
    EXPECT_THROW((void)ValueSet::of_values({4700.0, 0.99}), std::invalid_argument);
    EXPECT_THROW((void)ValueSet::of_values({10.1e6}), std::invalid_argument);
    // NaN is refused by the range check, before it could upset the sort.
    EXPECT_THROW((void)ValueSet::of_values({std::nan("")}), std::invalid_argument);
}

TEST(ValueSet, CopiesKeepTheirValues) {
    std::vector<ValueSet> sets;
    for (int i = 1; i <= 50; ++i) {
        // The two values are 100 * i and 1000000 / i, equal only at i = 100, so for i up to 50
        // each set keeps both.
        sets.push_back(ValueSet::of_values({100.0 * i, 1e6 / i}));
    }
    const std::vector<ValueSet> copies = sets;
    // Destroys the originals, so the copies have to keep the shared lists alive themselves. If
    // they held bare spans, the reads below would touch freed memory.
    sets.clear();
    for (int i = 1; i <= 50; ++i) {
        const ValueSet& set = copies[static_cast<std::size_t>(i - 1)];
        ASSERT_EQ(set.values().size(), 2u);
        EXPECT_EQ(set.values()[0], 100.0 * i);
        EXPECT_EQ(set.values()[1], 1e6 / i);
    }
}

TEST(ValueSet, NeighbourhoodOfOwnValues) {
    const ValueSet set = ValueSet::of_values({100.0, 220.0, 470.0, 1000.0, 2200.0});
    struct Case {
        double ohms;
        std::vector<double> around;
    };
    // 500 lies between 470 and 1000 and gets two values from each side. 50 and 5000 lie beyond the
    // set but within 1 ohm to 10 megohm, so they get the two values at the nearer end and no flag.
    const Case cases[] = {
        {470.0, {100.0, 220.0, 470.0, 1000.0, 2200.0}},
        {500.0, {220.0, 470.0, 1000.0, 2200.0}},
        {50.0, {100.0, 220.0}},
        {5000.0, {1000.0, 2200.0}},
        {2200.0, {470.0, 1000.0, 2200.0}},
    };
    for (const Case& c : cases) {
        const Neighbourhood around = values_around(set, c.ohms);
        EXPECT_EQ(std::vector<double>(around.values.begin(), around.values.end()), c.around)
            << c.ohms;
        EXPECT_FALSE(around.out_of_range);
    }
    // The flag follows the fixed limits of in_range and not the ends of the set, so only a
    // resistance such as 0.5 raises it.
    EXPECT_TRUE(values_around(set, 0.5).out_of_range);
}

}  // namespace
}  // namespace attenuator::standard
