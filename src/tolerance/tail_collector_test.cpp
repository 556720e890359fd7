#include "tolerance/tail_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sample_layouts.h"
#include "test_seed.h"

namespace attenuator::tolerance {
namespace {

constexpr double INFINITE = std::numeric_limits<double>::infinity();

// The k-th of the side by a full sort.
double sorted_kth(std::vector<double> values, TailSide side, std::size_t k) {
    std::sort(values.begin(), values.end());
    return side == TailSide::low ? values[k - 1] : values[values.size() - k];
}

// How many of `values` lie at or beyond `threshold` on the side.
std::size_t at_or_beyond(const std::vector<double>& values, TailSide side, double threshold) {
    return static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [&](double v) {
        return side == TailSide::low ? v <= threshold : v >= threshold;
    }));
}

// `values` fed in chunks of up to 100 to `parts` collectors in turn.
std::optional<double> collected_kth(const std::vector<double>& values, TailSide side,
                                    double threshold, std::size_t k, std::size_t parts) {
    std::vector<TailCollector> collectors(parts, TailCollector(side, threshold, k));
    std::size_t next = 0;
    for (std::size_t begin = 0; begin < values.size(); begin += 100) {
        const std::size_t n = std::min<std::size_t>(100, values.size() - begin);
        collectors[next].add({values.data() + begin, n});
        next = (next + 1) % parts;
    }
    return kth_of(collectors);
}

// Against a sort, for every layout, side, rank and split: with a threshold at a sample of
// the expected rank and a margin (as a pilot places it), one exactly at the k-th, one too
// near the middle (the collectors narrow), none at all, and one too far out, which gives
// none exactly when fewer than k samples lie at or beyond it.
TEST(TailCollector, GivesTheKthOfASortOrSaysItCannot) {
    const std::uint64_t seed = testing::test_seed("tail collector samples", 11);
    for (const testing::Layout layout : testing::ALL_LAYOUTS) {
        const std::vector<double> values = testing::laid_out_samples(5000, layout, seed);
        for (const TailSide side : {TailSide::low, TailSide::high}) {
            for (const std::size_t k :
                 {std::size_t{1}, std::size_t{26}, std::size_t{400}, std::size_t{5000}}) {
                const double expected = sorted_kth(values, side, k);
                const double middle = side == TailSide::low ? INFINITE : -INFINITE;
                const double margin = sorted_kth(values, side, std::min<std::size_t>(5000, k + 40));
                const double too_far = sorted_kth(values, side, std::max<std::size_t>(1, k / 2));
                const double middle_ish =
                    sorted_kth(values, side, std::min<std::size_t>(5000, 4 * k + 10));
                for (const std::size_t parts : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
                    SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)) + ", side " +
                                 std::to_string(static_cast<int>(side)) + ", k " +
                                 std::to_string(k) + ", " + std::to_string(parts) + " collectors");
                    for (const double threshold : {margin, expected, middle_ish, middle}) {
                        const std::optional<double> kth =
                            collected_kth(values, side, threshold, k, parts);
                        ASSERT_TRUE(kth.has_value()) << threshold;
                        EXPECT_EQ(*kth, expected) << threshold;
                    }
                    const std::optional<double> far =
                        collected_kth(values, side, too_far, k, parts);
                    if (at_or_beyond(values, side, too_far) >= k) {
                        ASSERT_TRUE(far.has_value());
                        EXPECT_EQ(*far, expected);
                    } else {
                        EXPECT_FALSE(far.has_value());
                    }
                }
            }
        }
    }
}

// Without a threshold a collector holds no more than 2k samples and what one feed adds, and
// gives the k-th all the same.
TEST(TailCollector, HoldsABoundedShareWithoutAThreshold) {
    const std::vector<double> values =
        testing::laid_out_samples(200000, testing::Layout::shuffled, 5);
    TailCollector collector(TailSide::high, -INFINITE, 300);
    std::size_t most = 0;
    for (std::size_t begin = 0; begin < values.size(); begin += 512) {
        collector.add({values.data() + begin, std::min<std::size_t>(512, values.size() - begin)});
        most = std::max(most, collector.held());
    }
    EXPECT_LE(most, 2 * 300 + 512);
    std::vector<TailCollector> one = {collector};
    EXPECT_EQ(kth_of(one), sorted_kth(values, TailSide::high, 300));
}

// Both zeros are one value, whichever of them the threshold is: samples all of the other
// zero's sign (whole chunks of them) still count as lying at it.
TEST(TailCollector, TakesBothZerosAsOne) {
    for (const TailSide side : {TailSide::low, TailSide::high}) {
        for (const double threshold : {0.0, -0.0}) {
            std::vector<double> values(64, -threshold);
            values.resize(128, side == TailSide::low ? 1.0 : -1.0);
            std::vector<TailCollector> one = {TailCollector(side, threshold, 64)};
            one.front().add(values);
            const std::optional<double> kth = kth_of(one);
            ASSERT_TRUE(kth.has_value()) << static_cast<int>(side) << " " << threshold;
            EXPECT_EQ(*kth, 0.0);
        }
    }
}

// Collectors of other thresholds: the k-th is known only up to the nearest threshold of
// one that let go what lies beyond it.
TEST(TailCollector, KnowsTheKthOnlyUpToEveryThreshold) {
    struct Case {
        std::vector<double> first_fed;   // to a collector of threshold 10
        std::vector<double> second_fed;  // to one of threshold 100
        std::size_t k;
        std::optional<double> kth;
    };
    const Case cases[] = {
        {{1.0, 2.0, 11.0}, {50.0}, 2, 2.0},
        {{10.0, 11.0}, {50.0}, 2, std::nullopt},  // 11, let go, comes before 50
        {{11.0}, {50.0}, 1, std::nullopt},
        {{1.0}, {5.0, 50.0}, 2, 5.0},
    };
    for (const Case& c : cases) {
        std::vector<TailCollector> both = {TailCollector(TailSide::low, 10.0, c.k),
                                           TailCollector(TailSide::low, 100.0, c.k)};
        both[0].add(c.first_fed);
        both[1].add(c.second_fed);
        EXPECT_EQ(kth_of(both), c.kth) << c.k;
    }
}

TEST(TailCollector, RefusesWhatItCannotCombine) {
    EXPECT_THROW(TailCollector(TailSide::low, 0.0, 0), std::invalid_argument);
    std::vector<TailCollector> mixed = {TailCollector(TailSide::low, 1.0, 3),
                                        TailCollector(TailSide::high, 1.0, 3)};
    EXPECT_THROW(kth_of(mixed), std::invalid_argument);
    std::vector<TailCollector> ranks = {TailCollector(TailSide::low, 1.0, 3),
                                        TailCollector(TailSide::low, 1.0, 4)};
    EXPECT_THROW(kth_of(ranks), std::invalid_argument);
    std::vector<TailCollector> none;
    EXPECT_FALSE(kth_of(none).has_value());
}

}  // namespace
}  // namespace attenuator::tolerance
