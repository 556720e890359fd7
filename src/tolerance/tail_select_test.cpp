#include "tolerance/tail_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "test_seed.h"
#include "tolerance/random.h"

namespace attenuator::tolerance {
namespace {

TEST(TailRank, FloorOfTheTailShareAndOne) {
    struct Case {
        std::size_t count, per_mille, rank;
    };
    const Case cases[] = {
        {1, 5, 1},    {199, 5, 1},       {200, 5, 2},        {201, 5, 2},
        {100, 10, 2}, {200000, 5, 1001}, {100000, 10, 1001}, {2000000, 5, 10001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tail_rank(c.count, c.per_mille), c.rank) << c.count << " at " << c.per_mille;
    }
}

// How the samples are laid out before selection.
enum class Layout { shuffled, ascending, descending, few_levels, constant, pilot_low, pilot_high };

std::vector<double> samples(std::size_t count, Layout layout, std::uint64_t seed) {
    Xoshiro256StarStar random = Xoshiro256StarStar::stream(seed, count);
    std::vector<double> values(count);
    for (double& value : values) {
        value = unit_interval(random.next());
    }
    const std::size_t stride = pilot_stride(count);
    switch (layout) {
        case Layout::shuffled:
            break;
        case Layout::ascending:
            std::sort(values.begin(), values.end());
            break;
        case Layout::descending:
            std::sort(values.begin(), values.end(), [](double a, double b) { return a > b; });
            break;
        case Layout::few_levels:
            for (double& value : values) {
                value = std::floor(value * 4.0);
            }
            break;
        case Layout::constant:
            std::fill(values.begin(), values.end(), 0.0);
            break;
        // Every pilot sample far out in one tail: for a rank beyond the pilot's size the
        // thresholds hold too few samples and the selection has to fall back on all of them.
        case Layout::pilot_low:
            for (std::size_t i = 0; i < count; i += stride) {
                values[i] = 0.001;
            }
            break;
        case Layout::pilot_high:
            for (std::size_t i = 0; i < count; i += stride) {
                values[i] = 0.999;
            }
            break;
    }
    return values;
}

TEST(TailSelector, AgreesWithASortOnEveryLayout) {
    const std::uint64_t seed = attenuator::testing::test_seed("TailSelector layouts", 1);
    const std::size_t counts[] = {1, 2, 7, 1000, pilot_minimum() - 1, pilot_minimum(), 200000};
    const Layout layouts[] = {Layout::shuffled,   Layout::ascending, Layout::descending,
                              Layout::few_levels, Layout::constant,  Layout::pilot_low,
                              Layout::pilot_high};
    TailSelector selector;
    for (const std::size_t count : counts) {
        for (const Layout layout : layouts) {
            const std::vector<double> original = samples(count, layout, seed);
            std::vector<double> sorted = original;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t beyond_pilot = std::min(count, 2 * (count / pilot_stride(count)) + 1);
            const std::size_t ranks[] = {
                1, tail_rank(count, 5), tail_rank(count, 10), beyond_pilot, (count + 1) / 2, count};
            for (const std::size_t k : ranks) {
                SCOPED_TRACE("count " + std::to_string(count) + ", layout " +
                             std::to_string(static_cast<int>(layout)) + ", k " + std::to_string(k));
                std::vector<double> values = original;
                const Tails both = selector.both(values, k);
                EXPECT_EQ(both.low, sorted[k - 1]);
                EXPECT_EQ(both.high, sorted[count - k]);
                EXPECT_EQ(both.min, sorted.front());
                EXPECT_EQ(both.max, sorted.back());
                values = original;
                const Tails upper = selector.upper(values, k);
                EXPECT_EQ(upper.high, sorted[count - k]);
                EXPECT_EQ(upper.max, sorted.back());
            }
        }
    }
}

TEST(TailSelector, RejectsARankOutsideTheSamples) {
    TailSelector selector;
    std::vector<double> values = {1.0, 2.0, 3.0};
    EXPECT_THROW(selector.both(values, 0), std::invalid_argument);
    EXPECT_THROW(selector.both(values, 4), std::invalid_argument);
    EXPECT_THROW(selector.upper(values, 4), std::invalid_argument);
    std::vector<double> none;
    EXPECT_THROW(selector.upper(none, 1), std::invalid_argument);
}

}  // namespace
}  // namespace attenuator::tolerance
