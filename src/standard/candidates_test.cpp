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

Scored scored(double error_db, double input_deviation, int parts = 2) {
    return Scored{Score{error_db, input_deviation}, parts};
}

TEST(Selection, WithinTheSlackTheInputDecides) {
    struct Case {
        const char* what;
        std::vector<Scored> candidates;
        double slack_db;
        std::size_t chosen;
    };
    const Case cases[] = {
        {"no slack: attenuation first", {scored(0.03, 900.0), scored(-0.01, 2500.0)}, 0.0, 1},
        {"no slack: input on a tie", {scored(0.02, 900.0), scored(-0.02, 800.0)}, 0.0, 1},
        {"within the slack the input decides",
         {scored(0.03, 900.0), scored(-0.01, 2500.0)},
         0.05,
         0},
        {"the slack is counted from the best error, not from zero",
         {scored(0.08, 100.0), scored(-0.02, 2500.0), scored(0.069, 300.0)},
         0.05,
         2},
        {"at the slack's edge, included", {scored(0.05, 100.0), scored(0.0, 2500.0)}, 0.05, 0},
        {"the same input: the smaller error", {scored(0.04, 700.0), scored(-0.01, 700.0)}, 0.05, 1},
        {"a full tie: the earlier", {scored(0.01, 700.0), scored(-0.01, 700.0)}, 0.05, 0},
        {"a sign does not count", {scored(-0.2, 100.0), scored(0.1, 500.0)}, 0.0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose(c.candidates, c.slack_db, 100.0), c.chosen) << c.what;
    }
}

TEST(Selection, APairMustEarnItsPlace) {
    struct Case {
        const char* what;
        std::vector<Scored> candidates;
        std::size_t chosen;
    };
    // A margin of 100 ohms (1 % of a 10k source); slack 0.05 dB.
    const Case cases[] = {
        {"a pair barely better in input: the single",
         {scored(0.04, 300.0, 2), scored(0.0, 250.0, 3)},
         0},
        {"a pair better by more than the margin",
         {scored(0.04, 300.0, 2), scored(0.0, 150.0, 3)},
         1},
        {"no single within the slack: the pair",
         {scored(0.2, 10.0, 2), scored(0.001, 900.0, 3)},
         1},
        {"each pair earns its place: two pairs over one only by the margin",
         {scored(0.0, 500.0, 2), scored(0.0, 350.0, 3), scored(0.0, 300.0, 4)},
         1},
        {"two pairs past the margin of one",
         {scored(0.0, 500.0, 2), scored(0.0, 350.0, 3), scored(0.0, 240.0, 4)},
         2},
        {"the margin is no reason for a worse pair",
         {scored(0.0, 500.0, 2), scored(0.3, 0.0, 3)},
         0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose(c.candidates, 0.05, 100.0), c.chosen) << c.what;
    }
    EXPECT_DOUBLE_EQ(pair_margin_ohm(10e3), 100.0);
}

// On random sets the choice keeps to its rule: within the slack of the best error, beaten
// on both errors by no candidate with no more parts, and a candidate with more parts than
// the fewest within the slack only by the margin over every one with fewer.
TEST(Selection, NoChoiceBeatenOnBothErrorsWithNoMoreParts) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    std::mt19937 rng(seed() + 5);
    std::uniform_real_distribution<double> error(-0.3, 0.3);
    std::uniform_real_distribution<double> input(0.0, 1000.0);
    std::uniform_int_distribution<int> parts(2, 4);
    std::uniform_int_distribution<int> size(1, 12);
    const double margin = 100.0;
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<Scored> candidates;
        const int count = size(rng);
        for (int i = 0; i < count; ++i) {
            // Coarse values, so that ties and edges of the slack come up.
            candidates.push_back(scored(std::round(error(rng) * 50.0) / 50.0,
                                        std::round(input(rng) / 50.0) * 50.0, parts(rng)));
        }
        const double slack = trial % 3 == 0 ? 0.0 : 0.05;
        const std::size_t chosen = choose(candidates, slack, margin);
        ASSERT_LT(chosen, candidates.size());
        const Scored& c = candidates[chosen];
        double best = INFINITY;
        for (const Scored& d : candidates) {
            best = std::min(best, std::fabs(d.score.error_db));
        }
        EXPECT_LE(std::fabs(c.score.error_db), best + slack) << "trial " << trial;
        for (const Scored& d : candidates) {
            const bool within = std::fabs(d.score.error_db) <= best + slack;
            EXPECT_FALSE(d.parts <= c.parts &&
                         std::fabs(d.score.error_db) < std::fabs(c.score.error_db) &&
                         d.score.input_deviation < c.score.input_deviation)
                << "trial " << trial << ": beaten on both";
            if (within && d.parts == c.parts) {
                EXPECT_GE(d.score.input_deviation, c.score.input_deviation) << "trial " << trial;
            }
            if (within && d.parts < c.parts) {
                EXPECT_LT(c.score.input_deviation, d.score.input_deviation - margin)
                    << "trial " << trial << ": more parts without the margin";
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::standard
