/*
 * Checks tail selection against a full sort, which gives the expected order statistics directly.
 * Sample sets are laid out from one seed, some with the pilot positions overwritten, then passed
 * to both() and upper() at ranks from 1 to the whole count. The sizes and ranks together reach
 * direct selection, selection from candidates and the fallback to all samples. Rank arithmetic and
 * rejected ranks have tests of their own.
 */
#include "tolerance/tail_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sample_layouts.h"
#include "test_seed.h"

namespace attenuator::tolerance {
namespace {

TEST(TailRank, FloorOfTheTailShareAndOne) {
    struct Case {
        std::size_t count, per_mille, rank;
    };
    // The integer division steps exactly at a multiple: 199 · 5 / 1000 is 0, so rank 1, while 200
    // · 5 / 1000 is 1, so rank 2.
    const Case cases[] = {
        {1, 5, 1},    {199, 5, 1},       {200, 5, 2},        {201, 5, 2},
        {100, 10, 2}, {200000, 5, 1001}, {100000, 10, 1001}, {2000000, 5, 10001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tail_rank(c.count, c.per_mille), c.rank) << c.count << " at " << c.per_mille;
    }
}

// The layouts the selection may meet, and two of its own: every pilot sample far out in one
// tail, so that for a rank beyond the pilot's size the thresholds hold too few samples and
// the selection has to fall back on all of them.
enum class Pilot { as_laid_out, low, high };

std::vector<double> samples(std::size_t count, testing::Layout layout, Pilot pilot,
                            std::uint64_t seed) {
    std::vector<double> values = testing::laid_out_samples(count, layout, seed);
    if (pilot != Pilot::as_laid_out) {
        // The stride has to be the selector's own, or the overwritten values would not be the ones
        // it draws as its pilot. Below 4096 samples the stride is 1, so all values become equal
        // and the case tests ties.
        for (std::size_t i = 0; i < count; i += pilot_stride(count)) {
            values[i] = pilot == Pilot::low ? -0.499 : 0.499;
        }
    }
    return values;
}

TEST(TailSelector, AgreesWithASortOnEveryLayout) {
    const std::uint64_t seed = attenuator::testing::test_seed("TailSelector layouts", 1);
    const std::size_t counts[] = {1, 2, 7, 1000, pilot_minimum() - 1, pilot_minimum(), 200000};
    std::vector<std::pair<testing::Layout, Pilot>> layouts;
    for (const testing::Layout layout : testing::ALL_LAYOUTS) {
        layouts.emplace_back(layout, Pilot::as_laid_out);
    }
    layouts.emplace_back(testing::Layout::shuffled, Pilot::low);
    layouts.emplace_back(testing::Layout::shuffled, Pilot::high);
    // One selector serves all cases, so buffers left over from a larger or different selection
    // must not leak into the next.
    TailSelector selector;
    for (const std::size_t count : counts) {
        for (const auto& [layout, pilot] : layouts) {
            const std::vector<double> original = samples(count, layout, pilot, seed);
            std::vector<double> sorted = original;
            std::sort(sorted.begin(), sorted.end());
            // For 200000 samples the stride is 97 and k is 2 · 2061 + 1 = 4123, about twice the
            // pilot's 2062 samples, yet low enough for a threshold to be used.
            const std::size_t beyond_pilot = std::min(count, 2 * (count / pilot_stride(count)) + 1);
            const std::size_t ranks[] = {
                1, tail_rank(count, 5), tail_rank(count, 10), beyond_pilot, (count + 1) / 2, count};
            for (const std::size_t k : ranks) {
                SCOPED_TRACE("count " + std::to_string(count) + ", layout " +
                             std::to_string(static_cast<int>(layout)) + ", pilot " +
                             std::to_string(static_cast<int>(pilot)) + ", k " + std::to_string(k));
                std::vector<double> values = original;
                const Tails both = selector.both(values, k);
                EXPECT_EQ(both.low, sorted[k - 1]);
                EXPECT_EQ(both.high, sorted[count - k]);
                EXPECT_EQ(both.min, sorted.front());
                EXPECT_EQ(both.max, sorted.back());
                // both() has reordered the values; a fresh copy gives upper() the intended layout
                // and pilot.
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
    // With no samples even rank 1 is out of range, and the check must throw before an element is
    // read.
    std::vector<double> none;
    EXPECT_THROW(selector.upper(none, 1), std::invalid_argument);
}

}  // namespace
}  // namespace attenuator::tolerance
