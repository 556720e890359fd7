#include "standard/candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "standard/selection.h"
#include "test_seed.h"

namespace attenuator::standard {
namespace {

bool is_series_value(Series series, double ohms) {
    const std::span<const double> values = series_values(series);
    return std::binary_search(values.begin(), values.end(), ohms);
}

// Ideal values over the whole range, log-uniform, from a fixed seed so a failure repeats.
std::vector<double> ideal_values(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> decades(0.0, 7.0);
    std::vector<double> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(std::pow(10.0, decades(rng)));
    }
    return result;
}

// A fixed default, printed; ATTENUATOR_TEST_SEED tries others.
unsigned seed() {
    static const auto chosen =
        static_cast<unsigned>(testing::test_seed("standard candidates", 20240611));
    return chosen;
}

TEST(Candidates, MadeOfSeriesValuesJoinedAsStated) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    for (Series series : ALL_SERIES) {
        for (double ideal : ideal_values(seed(), 200)) {
            for (const model::Resistor& candidate : candidates(series, ideal, true)) {
                ASSERT_TRUE(is_series_value(series, candidate.first)) << candidate.first;
                switch (candidate.join) {
                    case model::Join::single:
                        EXPECT_EQ(candidate.second, 0.0);
                        EXPECT_EQ(candidate.value, candidate.first);
                        break;
                    case model::Join::series:
                        ASSERT_TRUE(is_series_value(series, candidate.second));
                        EXPECT_EQ(candidate.value, candidate.first + candidate.second);
                        break;
                    case model::Join::parallel:
                        ASSERT_TRUE(is_series_value(series, candidate.second));
                        EXPECT_DOUBLE_EQ(1.0 / candidate.value,
                                         1.0 / candidate.first + 1.0 / candidate.second);
                        break;
                }
            }
        }
    }
}

TEST(Candidates, SinglesAreTheNeighbourhoodFirst) {
    for (double ideal : {1.0, 3.3, 4321.0, 4700.0, 0.3, 2.5e7}) {
        const Neighbourhood around = values_around(Series::e24, ideal);
        const std::vector<model::Resistor> singles = candidates(Series::e24, ideal, false);
        const std::vector<model::Resistor> combined = candidates(Series::e24, ideal, true);
        ASSERT_EQ(singles.size(), around.values.size());
        for (std::size_t i = 0; i < singles.size(); ++i) {
            EXPECT_EQ(singles[i], model::single(around.values[i]));
            EXPECT_EQ(combined[i], model::single(around.values[i]));
        }
    }
}

// A pair comes far closer than a single value: for E24 within 0.6 % of any ideal value in
// the range, where single values leave up to about 5 %. The bounds hold over the whole
// range: a value such as 179k in E24 (160k + 18k, 200k || 1.8M) or 1.45M in E12 (where a
// parallel trim would lie above 10 megohm) comes no closer than 0.56 % and 1.6 %.
TEST(Candidates, PairsComeClose) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    struct Case {
        Series series;
        double pair_tolerance;
    };
    for (const Case& c :
         {Case{Series::e12, 0.017}, Case{Series::e24, 0.006}, Case{Series::e96, 0.0005}}) {
        double worst_single = 0.0;
        for (double ideal : ideal_values(seed() + 1, 500)) {
            if (ideal < 20.0) {
                continue;  // the trim of a small value falls below 1 ohm
            }
            const model::Resistor pair = nearest_resistor(c.series, ideal, true);
            const model::Resistor one = nearest_resistor(c.series, ideal, false);
            EXPECT_LE(std::fabs(pair.value - ideal) / ideal, c.pair_tolerance)
                << series_name(c.series) << " " << ideal;
            EXPECT_LE(std::fabs(pair.value - ideal), std::fabs(one.value - ideal));
            worst_single = std::max(worst_single, std::fabs(one.value - ideal) / ideal);
        }
        EXPECT_GT(worst_single, 4.0 * c.pair_tolerance) << series_name(c.series);
    }
}

TEST(Candidates, NearestIsTheClosestCandidate) {
    for (bool combine : {false, true}) {
        for (double ideal : ideal_values(seed() + 2, 100)) {
            const std::vector<model::Resistor> all = candidates(Series::e48, ideal, combine);
            const model::Resistor nearest = nearest_resistor(Series::e48, ideal, combine);
            for (const model::Resistor& candidate : all) {
                EXPECT_LE(std::fabs(nearest.value - ideal), std::fabs(candidate.value - ideal));
            }
        }
    }
    // A tie goes to the earlier candidate: between 4.7k and 5.1k the lower one.
    EXPECT_EQ(nearest_resistor(Series::e24, 4900.0, false), model::single(4700.0));
    EXPECT_EQ(nearest_resistor(Series::e24, 4700.0, true), model::single(4700.0));
}

TEST(Selection, SmallerErrorThenInputCloserToTheSource) {
    struct Case {
        Score a;
        Score b;
        bool a_better;
    };
    const Case cases[] = {{{0.1, 50.0}, {0.2, 1.0}, true},   {{-0.1, 50.0}, {0.2, 1.0}, true},
                          {{0.3, 1.0}, {-0.2, 50.0}, false}, {{0.1, 5.0}, {-0.1, 6.0}, true},
                          {{-0.1, 6.0}, {0.1, 5.0}, false},  {{0.1, 5.0}, {0.1, 5.0}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(better(c.a, c.b), c.a_better)
            << c.a.error_db << "/" << c.a.input_deviation << " vs " << c.b.error_db << "/"
            << c.b.input_deviation;
    }
}

// The best shunt looks at the two candidates next to the exact one only; no other candidate
// may do better.
TEST(Selection, BestShuntIsTheBestCandidate) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    std::mt19937 rng(seed() + 3);
    std::uniform_real_distribution<double> fraction(0.05, 0.995);
    std::uniform_real_distribution<double> decibels(0.5, 60.0);
    std::vector<model::Resistor> scratch;
    for (bool combine : {false, true}) {
        for (int i = 0; i < 300; ++i) {
            const double source = 10000.0;
            const double load = 100000.0;
            const double target = decibels(rng);
            const double r1 = source * fraction(rng);
            const ShuntPick pick =
                best_shunt(Series::e24, combine, r1, source, load, target, scratch);
            ASSERT_TRUE(pick.r2.has_value());
            // scratch now holds the candidates the pick came from.
            for (const model::Resistor& candidate : scratch) {
                const Score score = score_of(r1, candidate.value, source, load, target);
                EXPECT_FALSE(better(score, pick.score))
                    << r1 << " " << target << ": " << candidate.value << " beats "
                    << pick.r2->value;
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::standard
