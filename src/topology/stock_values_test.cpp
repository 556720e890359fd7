// The builds made of the values a builder has on hand in place of a series: only those values
// are soldered, a set that holds a series' values chooses as the series does, and the ladder's
// choice is the rule's best over every pair of values where the window takes them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "reference_design.h"
#include "standard/build_figures.h"
#include "standard/value_set.h"
#include "test_seed.h"
#include "textbook_divider.h"
#include "topology/topologies.h"

namespace attenuator::topology {
namespace {

using standard::ValueSet;

unsigned seed() {
    static const auto chosen =
        static_cast<unsigned>(attenuator::testing::test_seed("topology stock values", 20261225));
    return chosen;
}

// A builder's stock: count marked values, log-uniform from 100 ohms to 1 megohm, each of three
// figures (whole hundredths of an ohm, as marked values are).
std::vector<double> random_stock(std::mt19937& rng, int count) {
    std::uniform_real_distribution<double> decades(2.0, 6.0);
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        const double raw = std::pow(10.0, decades(rng));
        const double scale = std::pow(10.0, std::floor(std::log10(raw)) - 2.0);
        values.push_back(std::round(raw / scale) * scale);
    }
    return values;
}

model::IdealDesign design_of(BuildKind kind) {
    return kind == BuildKind::relay ? relay_design(10e3, 100e3, 2.0, 3)
                                    : testing::reference_design(10e3, 100e3, 2.0, 8);
}

TEST(StockValues, EveryBuildSoldersOnlyTheStocksValues) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    std::mt19937 rng(seed());
    for (int round = 0; round < 12; ++round) {
        const std::vector<double> stock = random_stock(rng, 3 + round * 3);
        const ValueSet set = ValueSet::of_values(stock);
        const auto in_stock = [&stock](double value) {
            return std::find(stock.begin(), stock.end(), value) != stock.end();
        };
        for (const Topology& topology : TOPOLOGIES) {
            for (const bool combine : {false, true}) {
                SCOPED_TRACE(std::string(topology.name) + (combine ? " pairs" : "") + " round " +
                             std::to_string(round));
                const model::IdealDesign design = design_of(topology.kind);
                const StandardChoice choice = topology.standard_values(
                    design, set, combine, {standard::DEFAULT_SLACK_DB, topology.default_window});
                model::check_build(choice.build);
                for (const model::Part& part : choice.build.parts) {
                    EXPECT_TRUE(in_stock(part.resistor.first)) << part.resistor.first;
                    if (part.resistor.join != model::Join::single) {
                        EXPECT_TRUE(in_stock(part.resistor.second)) << part.resistor.second;
                    }
                }
                const standard::BuildFigures figures =
                    standard::figures_of(design, set, combine, {}, choice.build);
                EXPECT_TRUE(std::isfinite(figures.worst_attenuation_db.error));
                EXPECT_TRUE(std::isfinite(figures.worst_input_percent.error));
            }
        }
    }
}

// The parts of a build as values with their roles, to compare two builds.
std::vector<std::pair<double, double>> soldered(const model::Build& build) {
    std::vector<std::pair<double, double>> parts;
    for (const model::Part& part : build.parts) {
        parts.emplace_back(part.resistor.first, part.resistor.second);
    }
    return parts;
}

TEST(StockValues, ASetOfASeriesValuesChoosesAsTheSeries) {
    // The ladder and relay windows count values, so the same values give the same choice.
    for (const standard::Series series : {standard::Series::e12, standard::Series::e96}) {
        const std::span<const double> values = standard::series_values(series);
        const ValueSet own = ValueSet::of_values({values.begin(), values.end()});
        for (const BuildKind kind : {BuildKind::ladder, BuildKind::relay}) {
            for (const bool combine : {false, true}) {
                const Topology& topology = topology_of(kind);
                const model::IdealDesign design = design_of(kind);
                const standard::ChoiceRule rule{standard::DEFAULT_SLACK_DB,
                                                topology.default_window};
                EXPECT_EQ(soldered(topology.standard_values(design, series, combine, rule).build),
                          soldered(topology.standard_values(design, own, combine, rule).build))
                    << topology.name << " " << standard::series_name(series) << " " << combine;
            }
        }
    }
}

TEST(StockValues, TheLaddersChoiceIsTheRulesBestOverEveryPair) {
    SCOPED_TRACE("seed " + std::to_string(seed()));
    std::mt19937 rng(seed() + 1);
    const double slack = standard::DEFAULT_SLACK_DB;
    for (int round = 0; round < 40; ++round) {
        // At most ten values: a window of ten on each side then holds all of them.
        const std::vector<double> stock = random_stock(rng, 2 + round % 9);
        const ValueSet set = ValueSet::of_values(stock);
        const model::IdealDesign design = testing::reference_design(10e3, 100e3, 3.0, 6);
        const model::Build chosen = standard_ladder(design, set, false, {slack, 10});
        for (const model::IdealPosition& ideal : design.positions) {
            SCOPED_TRACE("round " + std::to_string(round) + " position " +
                         std::to_string(ideal.number));
            // Every R1 (the wire at position 1) with every R2: the smallest |error|, then within
            // the slack of it the smallest input deviation, then the smaller |error|.
            const std::vector<double> r1s =
                ideal.number == 1 ? std::vector<double>{0.0} : std::vector<double>(stock);
            const auto error_of = [&](double r1, double r2) {
                return std::fabs(testing::textbook_db(r1, r2, design.load) - ideal.attenuation_db);
            };
            const auto deviation_of = [&](double r1, double r2) {
                return std::fabs(testing::textbook_input(r1, r2, design.load) - design.source);
            };
            double least = std::numeric_limits<double>::infinity();
            for (const double r1 : r1s) {
                for (const double r2 : stock) {
                    least = std::min(least, error_of(r1, r2));
                }
            }
            double best_deviation = std::numeric_limits<double>::infinity();
            for (const double r1 : r1s) {
                for (const double r2 : stock) {
                    if (error_of(r1, r2) <= least + slack + 1e-12) {
                        best_deviation = std::min(best_deviation, deviation_of(r1, r2));
                    }
                }
            }
            const model::Part* series =
                model::find_part(chosen, {ideal.number, model::Arm::series});
            const model::Part* shunt = model::find_part(chosen, {ideal.number, model::Arm::shunt});
            ASSERT_NE(shunt, nullptr);
            const double r1 = series != nullptr ? series->resistor.value : 0.0;
            EXPECT_LE(error_of(r1, shunt->resistor.value), least + slack + 1e-9);
            EXPECT_NEAR(deviation_of(r1, shunt->resistor.value), best_deviation,
                        1e-9 * design.source);
        }
    }
}

TEST(StockValues, TheStringsSearchSaysHowItEnded) {
    const model::IdealDesign design = testing::reference_design(10e3, 100e3, 2.0, 6);
    const standard::ChoiceRule rule{standard::DEFAULT_SLACK_DB, STRING_WINDOW};
    const std::span<const double> e24 = standard::series_values(standard::Series::e24);
    std::vector<double> values(e24.begin(), e24.end());
    const StandardChoice whole = standard_string(design, ValueSet::of_values(values), false, rule);
    EXPECT_EQ(whole.search, standard::Search::exact);
    // A value between hundredths: no sum of the string is a whole number of them.
    values.push_back(1234.567);
    const StandardChoice between =
        standard_string(design, ValueSet::of_values(values), false, rule);
    EXPECT_EQ(between.search, standard::Search::fractional_values);
    model::check_build(between.build);
    // Values too far apart for any string to keep R1(2), about 2k, within a step of 10k to 22k.
    const StandardChoice sparse =
        standard_string(design, ValueSet::of_values({10e3, 22e3, 47e3, 100e3}), false, rule);
    EXPECT_EQ(sparse.search, standard::Search::outside_window);
    model::check_build(sparse.build);
}

}  // namespace
}  // namespace attenuator::topology
