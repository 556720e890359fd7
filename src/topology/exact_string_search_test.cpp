#include "topology/exact_string_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "design_cases.h"
#include "reference_design.h"
#include "standard/series.h"
#include "topology/string_topology.h"

namespace attenuator::topology {
namespace {

using model::IdealDesign;
using standard::Series;
using standard::testing::loss;
using testing::reference_design;

constexpr double NONE = std::numeric_limits<double>::infinity();

// The rule worked out by trying every string of series values whose sums stay in the window,
// each position's shunt by trying every series value: the three worst errors the search is
// to reach, with the loss and input of the test's own divider.
struct BruteForce {
    const IdealDesign& design;
    Series series;
    int window;
    // The index of the first position the string reaches: 1 behind the wire of position 1,
    // 0 where position 1 loses and the string begins with a link from the input.
    std::size_t first = 1;

    struct Rule {
        double least_attenuation = NONE;  // the smallest worst |error| of any string
        double input = NONE;              // within least + slack, the smallest worst deviation
        double attenuation = NONE;        // within both, the smallest worst |error|
    };

    std::span<const double> values() const { return standard::series_values(series); }

    // Each string as its running sums in hundredths of an ohm, from index first on.
    std::vector<std::vector<std::int64_t>> strings() const {
        const double step =
            std::pow(10.0, 1.0 / static_cast<double>(standard::base_values(series).size())) - 1;
        std::vector<std::vector<std::int64_t>> found;
        std::vector<std::int64_t> sums;
        const std::function<void(std::size_t, std::int64_t)> grow = [&](std::size_t i,
                                                                        std::int64_t sum) {
            if (i == design.positions.size()) {
                found.push_back(sums);
                return;
            }
            const double ideal = design.positions[i].r1;
            for (double value : values()) {
                const std::int64_t next = sum + std::llround(value * 100.0);
                const double r1 = static_cast<double>(next) / 100.0;
                if (r1 > ideal * (1.0 + window * step)) {
                    break;
                }
                if (r1 >= ideal * (1.0 - window * step)) {
                    sums.push_back(next);
                    grow(i + 1, next);
                    sums.pop_back();
                }
            }
        };
        grow(first, 0);
        return found;
    }

    // The best of every shunt (or none, where the ideal has none) behind r1 at index i by
    // measure, among those for which keep holds; NONE if none is kept.
    template <class Measure, class Keep>
    double best_shunt(std::size_t i, double r1, Measure measure, Keep keep) const {
        const double target = design.positions[i].attenuation_db;
        std::vector<std::optional<double>> shunts;
        if (model::ideal_shunt(design.positions[i])) {
            shunts.assign(values().begin(), values().end());
        } else {
            shunts.push_back(std::nullopt);
        }
        double best = NONE;
        for (const std::optional<double>& r2 : shunts) {
            const double error = std::fabs(loss(r1, r2, design.load) - target);
            const double p = r2 ? *r2 * design.load / (*r2 + design.load) : design.load;
            const double deviation = std::fabs(r1 + p - design.source);
            if (keep(error, deviation)) {
                best = std::min(best, measure(error, deviation));
            }
        }
        return best;
    }

    // The smallest over strings of the worst over positions of cost(i, r1).
    template <class Cost>
    double least_worst(const std::vector<std::vector<std::int64_t>>& strings, Cost cost) const {
        std::map<std::pair<std::size_t, std::int64_t>, double> known;
        double least = NONE;
        for (const std::vector<std::int64_t>& sums : strings) {
            double worst = 0.0;
            for (std::size_t k = 0; k < sums.size() && worst < least; ++k) {
                const auto key = std::make_pair(k + first, sums[k]);
                auto at = known.find(key);
                if (at == known.end()) {
                    at = known.emplace(key, cost(k + first, static_cast<double>(sums[k]) / 100.0))
                             .first;
                }
                worst = std::max(worst, at->second);
            }
            least = std::min(least, worst);
        }
        return least;
    }

    Rule rule(double slack_db) const {
        const auto strings_in_window = strings();
        Rule rule;
        const auto error = [](double e, double) { return e; };
        const auto deviation = [](double, double d) { return d; };
        rule.least_attenuation = least_worst(strings_in_window, [&](std::size_t i, double r1) {
            return best_shunt(i, r1, error, [](double, double) { return true; });
        });
        const double limit = rule.least_attenuation + slack_db;
        rule.input = least_worst(strings_in_window, [&](std::size_t i, double r1) {
            return best_shunt(i, r1, deviation, [&](double e, double) { return e <= limit; });
        });
        rule.attenuation = least_worst(strings_in_window, [&](std::size_t i, double r1) {
            return best_shunt(i, r1, error,
                              [&](double e, double d) { return e <= limit && d <= rule.input; });
        });
        return rule;
    }
};

struct Fixture {
    double source, load, step_db;
    int count;
    Series series;
    int window;
};

// Small enough to try every string: a common design, a load below the source (positions
// without a shunt), a small source with three-figure values (sums in hundredths), and a
// wide window in a coarse series; and a fine series, in which a wide slack lets the input
// take shunts well away from the exact one.
const Fixture FIXTURES[] = {
    {10e3, 100e3, 3.0, 5, Series::e12, 1}, {10e3, 5e3, 2.0, 5, Series::e12, 1},
    {600.0, 10e3, 1.0, 4, Series::e96, 1}, {10e3, 100e3, 6.0, 4, Series::e6, 2},
    {47e3, 22e3, 4.0, 4, Series::e24, 2},  {10e3, 100e3, 1.0, 5, Series::e96, 1},
};

TEST(ExactStringSearch, MatchesEveryStringTried) {
    for (const Fixture& f : FIXTURES) {
        const IdealDesign design = reference_design(f.source, f.load, f.step_db, f.count);
        const BruteForce brute{design, f.series, f.window};
        for (double slack : {0.0, 0.05, 0.5, 2.0}) {
            SCOPED_TRACE(::testing::Message()
                         << f.source << "/" << f.load << "/" << f.step_db << " dB/" << f.count
                         << " " << standard::series_name(f.series) << " window " << f.window
                         << " slack " << slack);
            const BruteForce::Rule expected = brute.rule(slack);
            ExactStringSearch search(design, f.series, f.window);
            const std::optional<double> least = search.least_worst_attenuation();
            ASSERT_TRUE(least.has_value());
            EXPECT_NEAR(*least, expected.least_attenuation, 1e-12);
            const double limit = *least + slack;
            const ExactString chosen = search.settled(limit);
            EXPECT_NEAR(chosen.worst_input_ohm, expected.input, 1e-9);
            EXPECT_NEAR(chosen.worst_attenuation_db, expected.attenuation, 1e-12);

            // The string itself: series values, and shunts within both worst errors.
            ASSERT_EQ(chosen.string.size(), design.positions.size() - 1);
            ASSERT_EQ(chosen.shunts.size(), design.positions.size() - 1);
            const std::span<const double> values = standard::series_values(f.series);
            double r1 = 0.0;
            double worst_error = 0.0;
            double worst_deviation = 0.0;
            for (std::size_t k = 0; k < chosen.string.size(); ++k) {
                EXPECT_TRUE(
                    std::binary_search(values.begin(), values.end(), chosen.string[k].value));
                r1 += chosen.string[k].value;
                const std::optional<double> r2 =
                    chosen.shunts[k] ? std::optional(chosen.shunts[k]->value) : std::nullopt;
                EXPECT_EQ(r2.has_value(), model::ideal_shunt(design.positions[k + 1]).has_value());
                const double error =
                    std::fabs(loss(r1, r2, design.load) - design.positions[k + 1].attenuation_db);
                const double p = r2 ? *r2 * design.load / (*r2 + design.load) : design.load;
                worst_error = std::max(worst_error, error);
                worst_deviation = std::max(worst_deviation, std::fabs(r1 + p - design.source));
            }
            EXPECT_NEAR(worst_error, expected.attenuation, 1e-9);
            EXPECT_NEAR(worst_deviation, expected.input, 1e-6);
        }
    }
}

// The strings of the old beam search against the exact optimum of the same window, each
// worked out by an independent exact search: the string build must now reach the optimum.
TEST(ExactStringSearch, ReachesTheOptimumWhereTheBeamFellShort) {
    struct Case {
        double source, load, step_db;
        int count;
        Series series;
        double optimum_db;  // to four decimals
    };
    const Case cases[] = {
        {10e3, 100e3, 2.0, 24, Series::e24, 0.1294}, {10e3, 100e3, 3.0, 24, Series::e6, 0.6271},
        {10e3, 100e3, 2.0, 10, Series::e6, 0.2879},  {600.0, 10e3, 1.0, 48, Series::e96, 0.0480},
        {10e3, 100e3, 1.0, 64, Series::e24, 0.2913},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << "/" << c.load << "/" << c.step_db << "/"
                                          << c.count << " " << standard::series_name(c.series));
        const IdealDesign design = reference_design(c.source, c.load, c.step_db, c.count);
        const StandardChoice choice =
            standard_string(design, c.series, false, {0.0, STRING_WINDOW});
        ASSERT_TRUE(choice.exact);
        const model::Build& build = choice.build;
        double worst = 0.0;
        for (std::size_t i = 1; i < build.positions.size(); ++i) {
            const double r1 = model::series_resistance(build, build.positions[i].sections[0]);
            const std::optional<double> r2 =
                model::shunt_resistance(build, build.positions[i].sections[0]);
            worst = std::max(
                worst, std::fabs(loss(r1, r2, design.load) - design.positions[i].attenuation_db));
        }
        EXPECT_NEAR(worst, c.optimum_db, 0.5e-4);
    }
}

// A law whose position 1 loses puts a link from the input before it: the string build then
// reaches every position's optimum by the rule as trying every string from the input does.
TEST(ExactStringSearch, AStringFromTheInputMatchesEveryStringTried) {
    struct Case {
        double source, load;
        std::vector<double> law_db;
        Series series;
    };
    const Case cases[] = {
        {10e3, 100e3, {3, 6, 10, 16}, Series::e12},
        {10e3, 5e3, {2, 4, 8}, Series::e24},
        {600.0, 10e3, {1, 2, 4, 8}, Series::e48},
    };
    for (const Case& c : cases) {
        const IdealDesign design = testing::reference_law_design(c.source, c.load, c.law_db);
        const BruteForce brute{design, c.series, STRING_WINDOW, 0};
        for (double slack : {0.0, 0.05, 0.5}) {
            SCOPED_TRACE(::testing::Message()
                         << c.source << "/" << c.load << " " << standard::series_name(c.series)
                         << " slack " << slack);
            const BruteForce::Rule expected = brute.rule(slack);
            const StandardChoice choice =
                standard_string(design, c.series, false, {slack, STRING_WINDOW});
            ASSERT_TRUE(choice.exact);
            const model::Build& build = choice.build;
            ASSERT_EQ(build.positions.size(), design.positions.size());
            ASSERT_NE(model::find_part(build, {1, model::Arm::series}), nullptr);
            double worst_error = 0.0;
            double worst_deviation = 0.0;
            for (std::size_t i = 0; i < build.positions.size(); ++i) {
                const model::Section& divider = build.positions[i].sections[0];
                EXPECT_EQ(divider.series.size(), i + 1);
                const double r1 = model::series_resistance(build, divider);
                const std::optional<double> r2 = model::shunt_resistance(build, divider);
                const double p = r2 ? *r2 * design.load / (*r2 + design.load) : design.load;
                worst_error = std::max(worst_error, std::fabs(loss(r1, r2, design.load) -
                                                              design.positions[i].attenuation_db));
                worst_deviation = std::max(worst_deviation, std::fabs(r1 + p - design.source));
            }
            EXPECT_NEAR(worst_error, expected.attenuation, 1e-9);
            EXPECT_NEAR(worst_deviation, expected.input, 1e-6);
        }
    }
}

// A large source load in a coarse series with a wide window lies beyond the bound: the
// beam search still gives a string, and it is said not to be exact.
TEST(ExactStringSearch, BeyondTheBoundTheBeamBuilds) {
    const IdealDesign design = reference_design(1e6, 10e6, 1.0, 64);
    const standard::ChoiceRule wide{0.05, 4};
    EXPECT_GT(ExactStringSearch(design, Series::e12, wide.window).work(), EXACT_WORK_BOUND);
    const StandardChoice choice = standard_string(design, Series::e12, false, wide);
    EXPECT_FALSE(choice.exact);
    EXPECT_EQ(choice.build.positions.size(), design.positions.size());
}

}  // namespace
}  // namespace attenuator::topology
