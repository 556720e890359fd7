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
using testing::with_mute;

constexpr double NONE = std::numeric_limits<double>::infinity();

// The test's own figures of position i behind r1 and r2 (none: no shunt): |attenuation error|
// and |input - source|. A mute position has no loss to miss, and the source sees r1 alone.
struct Errors {
    double error;
    double deviation;
};

Errors errors_of(const IdealDesign& design, std::size_t i, double r1,
                 const std::optional<double>& r2) {
    const model::IdealPosition& ideal = design.positions[i];
    if (ideal.mute) {
        return {0.0, std::fabs(r1 - design.source)};
    }
    const double p = r2 ? *r2 * design.load / (*r2 + design.load) : design.load;
    return {std::fabs(loss(r1, r2, design.load) - ideal.attenuation_db),
            std::fabs(r1 + p - design.source)};
}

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
    // measure, among those for which keep holds; NONE if none is kept. A mute position has
    // no shunt.
    template <class Measure, class Keep>
    double best_shunt(std::size_t i, double r1, Measure measure, Keep keep) const {
        std::vector<std::optional<double>> shunts;
        if (model::ideal_shunt(design.positions[i])) {
            shunts.assign(values().begin(), values().end());
        } else {
            shunts.push_back(std::nullopt);
        }
        double best = NONE;
        for (const std::optional<double>& r2 : shunts) {
            const Errors errors = errors_of(design, i, r1, r2);
            if (keep(errors.error, errors.deviation)) {
                best = std::min(best, measure(errors.error, errors.deviation));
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
// take shunts well away from the exact one. Each also with a mute position behind its last,
// which counts by its input alone.
const Fixture FIXTURES[] = {
    {10e3, 100e3, 3.0, 5, Series::e12, 1}, {10e3, 5e3, 2.0, 5, Series::e12, 1},
    {600.0, 10e3, 1.0, 4, Series::e96, 1}, {10e3, 100e3, 6.0, 4, Series::e6, 2},
    {47e3, 22e3, 4.0, 4, Series::e24, 2},  {10e3, 100e3, 1.0, 5, Series::e96, 1},
};

TEST(ExactStringSearch, MatchesEveryStringTried) {
    for (const Fixture& f : FIXTURES) {
        for (bool mute : {false, true}) {
            const IdealDesign plain = reference_design(f.source, f.load, f.step_db, f.count);
            const IdealDesign design = mute ? with_mute(plain) : plain;
            const BruteForce brute{design, f.series, f.window};
            for (double slack : {0.0, 0.05, 0.5, 2.0}) {
                SCOPED_TRACE(::testing::Message()
                             << f.source << "/" << f.load << "/" << f.step_db << " dB/" << f.count
                             << (mute ? " mute " : " ") << standard::series_name(f.series)
                             << " window " << f.window << " slack " << slack);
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
                    const model::IdealPosition& ideal = design.positions[k + 1];
                    EXPECT_EQ(r2.has_value(), model::ideal_shunt(ideal).has_value());
                    const Errors errors = errors_of(design, k + 1, r1, r2);
                    worst_error = std::max(worst_error, errors.error);
                    worst_deviation = std::max(worst_deviation, errors.deviation);
                }
                EXPECT_NEAR(worst_error, expected.attenuation, 1e-9);
                EXPECT_NEAR(worst_deviation, expected.input, 1e-6);
            }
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
        ASSERT_EQ(choice.search, standard::Search::exact);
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
// reaches every position's optimum by the rule as trying every string from the input does,
// also with a mute position at the string's end, built grounded behind the whole string.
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
        for (bool mute : {false, true}) {
            const IdealDesign plain = testing::reference_law_design(c.source, c.load, c.law_db);
            const IdealDesign design = mute ? with_mute(plain) : plain;
            const BruteForce brute{design, c.series, STRING_WINDOW, 0};
            for (double slack : {0.0, 0.05, 0.5}) {
                SCOPED_TRACE(::testing::Message()
                             << c.source << "/" << c.load << (mute ? " mute " : " ")
                             << standard::series_name(c.series) << " slack " << slack);
                const BruteForce::Rule expected = brute.rule(slack);
                const StandardChoice choice =
                    standard_string(design, c.series, false, {slack, STRING_WINDOW});
                ASSERT_EQ(choice.search, standard::Search::exact);
                const model::Build& build = choice.build;
                ASSERT_EQ(build.positions.size(), design.positions.size());
                ASSERT_NE(model::find_part(build, {1, model::Arm::series}), nullptr);
                double worst_error = 0.0;
                double worst_deviation = 0.0;
                for (std::size_t i = 0; i < build.positions.size(); ++i) {
                    const model::Section& divider = build.positions[i].sections[0];
                    EXPECT_EQ(divider.series.size(), i + 1);
                    EXPECT_EQ(build.positions[i].grounded, design.positions[i].mute);
                    const double r1 = model::series_resistance(build, divider);
                    const std::optional<double> r2 = model::shunt_resistance(build, divider);
                    EXPECT_EQ(r2.has_value(), model::ideal_shunt(design.positions[i]).has_value());
                    const Errors errors = errors_of(design, i, r1, r2);
                    worst_error = std::max(worst_error, errors.error);
                    worst_deviation = std::max(worst_deviation, errors.deviation);
                }
                EXPECT_NEAR(worst_error, expected.attenuation, 1e-9);
                EXPECT_NEAR(worst_deviation, expected.input, 1e-6);
            }
        }
    }
}

// The worst errors of a simple string over positions 2 ... N, each link the series value
// nearest to its ideal string resistor, or with track_sum to what brings the sum back to the
// ideal R1; each shunt one of the two series values next to the exact one: the worst
// |attenuation error| with the better of them, and the worst input deviation with the better
// of those within slack_db (NONE where neither is). A mute position counts by its R1 alone.
Errors simple_string(const IdealDesign& design, Series series, bool track_sum, double slack_db) {
    const std::span<const double> values = standard::series_values(series);
    Errors worst{0.0, 0.0};
    double r1 = 0.0;
    for (std::size_t i = 1; i < design.positions.size(); ++i) {
        const model::IdealPosition& ideal = design.positions[i];
        r1 += standard::testing::nearest_in(series,
                                            track_sum ? ideal.r1 - r1 : *ideal.string_resistor);
        std::vector<std::optional<double>> shunts{std::nullopt};
        if (model::ideal_shunt(ideal)) {
            const double q = std::pow(10.0, -ideal.attenuation_db / 20.0);
            const double p = q * r1 / (1.0 - q);
            const double exact = p < design.load ? p * design.load / (design.load - p) : NONE;
            const auto at = std::lower_bound(values.begin(), values.end(), exact);
            shunts.clear();
            if (at != values.begin()) {
                shunts.push_back(*(at - 1));
            }
            if (at != values.end()) {
                shunts.push_back(*at);
            }
        }
        Errors best{NONE, NONE};
        for (const std::optional<double>& r2 : shunts) {
            const Errors errors = errors_of(design, i, r1, r2);
            best.error = std::min(best.error, errors.error);
            if (errors.error <= slack_db) {
                best.deviation = std::min(best.deviation, errors.deviation);
            }
        }
        worst = {std::max(worst.error, best.error), std::max(worst.deviation, best.deviation)};
    }
    return worst;
}

// A large source load in a coarse series with a wide window lies beyond the bound: the
// beam search still gives a string, said not to be exact, and never worse than the simple
// strings it starts from, with or without a mute position: within the slack of their worst
// attenuation error and, where they keep within the slack, no further from the source load.
// The mute position is the whole string grounded, without a shunt.
TEST(ExactStringSearch, BeyondTheBoundTheBeamBuilds) {
    struct Case {
        double source, load, step_db;
        int count;
        Series series;
    };
    // Many fine steps, a load near the source, a finer series, a few coarse steps in the
    // coarsest, and a design whose mute position, left unweighed, would set the worst input.
    const Case cases[] = {
        {1e6, 10e6, 1.0, 64, Series::e12}, {1e6, 2e6, 3.0, 8, Series::e12},
        {1e6, 10e6, 2.0, 12, Series::e24}, {2.2e6, 10e6, 6.0, 4, Series::e6},
        {1e6, 10e6, 6.0, 4, Series::e12},
    };
    for (const Case& c : cases) {
        const IdealDesign plain = reference_design(c.source, c.load, c.step_db, c.count);
        for (bool mute : {false, true}) {
            const IdealDesign design = mute ? with_mute(plain) : plain;
            for (double slack : {0.05, 3.0}) {
                SCOPED_TRACE(::testing::Message()
                             << c.source << "/" << c.load << "/" << c.step_db << "/" << c.count
                             << " " << standard::series_name(c.series) << (mute ? " mute " : " ")
                             << "slack " << slack);
                const standard::ChoiceRule wide{slack, 4};
                EXPECT_GT(ExactStringSearch(design, c.series, wide.window).work(),
                          EXACT_WORK_BOUND);
                const StandardChoice choice = standard_string(design, c.series, false, wide);
                EXPECT_EQ(choice.search, standard::Search::beyond_work);
                const model::Build& build = choice.build;
                ASSERT_EQ(build.positions.size(), design.positions.size());
                Errors worst{0.0, 0.0};
                std::vector<std::size_t> string;
                for (std::size_t i = 0; i < build.positions.size(); ++i) {
                    const model::IdealPosition& ideal = design.positions[i];
                    ASSERT_EQ(build.positions[i].sections.size(), 1u);
                    const model::Section& divider = build.positions[i].sections[0];
                    EXPECT_EQ(build.positions[i].grounded, ideal.mute) << "position " << i + 1;
                    EXPECT_EQ(divider.shunt.has_value(), model::ideal_shunt(ideal).has_value())
                        << "position " << i + 1;
                    if (i == 0) {
                        EXPECT_TRUE(divider.series.empty());
                        continue;
                    }
                    const model::Part* link =
                        model::find_part(build, {ideal.number, model::Arm::series});
                    ASSERT_NE(link, nullptr) << "position " << i + 1;
                    EXPECT_EQ(link->ideal_ohm, *ideal.string_resistor) << "position " << i + 1;
                    string.push_back(*model::part_at(build, {ideal.number, model::Arm::series}));
                    EXPECT_EQ(divider.series, string) << "position " << i + 1;
                    const Errors errors =
                        errors_of(design, i, model::series_resistance(build, divider),
                                  model::shunt_resistance(build, divider));
                    worst = {std::max(worst.error, errors.error),
                             std::max(worst.deviation, errors.deviation)};
                }
                if (mute) {
                    // The whole string: every series part of the build.
                    EXPECT_EQ(build.positions.back().sections[0].series.size(),
                              static_cast<std::size_t>(std::count_if(
                                  build.parts.begin(), build.parts.end(), [](const model::Part& p) {
                                      return p.role.arm == model::Arm::series;
                                  })));
                }
                const Errors rounded = simple_string(design, c.series, false, slack);
                const Errors tracked = simple_string(design, c.series, true, slack);
                EXPECT_LE(worst.error, std::min(rounded.error, tracked.error) + slack + 1e-12);
                const double simple_deviation = std::min(rounded.deviation, tracked.deviation);
                if (slack > 1.0) {
                    // Wide enough for the simple strings to keep within it.
                    ASSERT_LT(simple_deviation, NONE);
                }
                EXPECT_LE(worst.deviation, simple_deviation * (1.0 + 1e-12));
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::topology
