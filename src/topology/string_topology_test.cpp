/*
 * Builds reference designs, has each turned into resistor strings, and compares the outcome with
 * values worked out here from the series lists alone. In the string tests a design goes through
 * the search and then through figures_of, and the figures are held against two simple rounding
 * strategies or against a running sum of the chosen parts. The last two tests work on the builds
 * of every topology except the relay kind, and check that parts, roles and positions agree with
 * the ideal design. The tests share only constants and helper functions, so they can run in any
 * order.
 */
#include "topology/string_topology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "design_cases.h"
#include "model/build.h"
#include "reference_design.h"
#include "standard/build_figures.h"
#include "standard/candidates.h"
#include "standard/selection.h"
#include "topology/topologies.h"

namespace attenuator::topology {
namespace {

using model::Arm;
using model::Build;
using model::IdealDesign;
using model::IdealPosition;
using standard::BuildFigures;
using standard::PositionFigures;
using standard::Series;
using standard::testing::DesignCase;
using standard::testing::DESIGNS;
using standard::testing::loss;
using standard::testing::named;
using standard::testing::nearest_in;
using testing::reference_design;

// The rule with the default slack and window, and attenuation first.
const standard::ChoiceRule DEFAULT_RULE{standard::DEFAULT_SLACK_DB, STRING_WINDOW};
// With zero slack only strings that tie for the smallest worst attenuation error remain, so the
// input deviation decides nothing but ties.
const standard::ChoiceRule ATTENUATION_FIRST{0.0, STRING_WINDOW};

// The chosen string and its figures.
BuildFigures chosen_string(const IdealDesign& design, Series series, bool combine,
                           const standard::ChoiceRule& rule = DEFAULT_RULE) {
    // The search and the figures get the same design, series, combine and rule, so they must be
    // changed together. Only the build is taken from the choice; whether it came from the exact
    // search is dropped here.
    return standard::figures_of(design, series, combine, rule,
                                standard_string(design, series, combine, rule).build);
}

// The test's own working of the simple strings, from the series list alone.

// The smallest |error| a single series shunt gives behind r1: the two values on each side
// of the shunt that would be exact.
double best_error_behind(Series series, double r1, const IdealPosition& ideal, double load,
                         double target) {
    // Without an ideal shunt there is nothing to choose: the error follows from r1 and the load
    // alone.
    if (!ideal.r2) {
        return std::fabs(loss(r1, std::nullopt, load) - target);
    }
    // q is the voltage ratio of the target loss, and p the shunt and load in parallel that gives
    // it behind r1, from q = p / (r1 + p). A target of 0 would divide by zero, so callers start at
    // position 2.
    const double q = std::pow(10.0, -target / 20.0);
    const double p = q * r1 / (1.0 - q);
    const double exact = p < load ? p * load / (load - p) : 1e300;
    const std::span<const double> values = standard::series_values(series);
    const std::size_t at = static_cast<std::size_t>(
        std::lower_bound(values.begin(), values.end(), exact) - values.begin());
    double best = INFINITY;
    // at is the first value not below the exact shunt, so the loop covers at - 2 to at + 1; for
    // 1111.1 ohm in E24 these are 1000, 1100, 1200 and 1300. Both ends are clamped: at is unsigned
    // and would wrap below zero, and it equals the list's size when every value is smaller.
    for (std::size_t j = at >= 2 ? at - 2 : 0; j < std::min(values.size(), at + 2); ++j) {
        best = std::min(best, std::fabs(loss(r1, values[j], load) - target));
    }
    return best;
}

// The worst attenuation error of a string built greedily, link by link. Without track_sum each
// link is rounded on its own and the rounding errors add up; with it each link aims at what is
// still missing from the ideal R1. For ideal links of 1300 ohm in E12, rounding each gives 1200
// three times, 3600 in all, while tracking gives 1200, 1500 and 1200, which meets the ideal 3900.
double strategy_worst(Series series, const IdealDesign& design, bool track_sum) {
    double sum = 0.0;
    double worst = 0.0;
    // Index 0 is the wire, which adds nothing to the sum. Index i is position i + 1, whose target
    // loss is i steps.
    for (std::size_t i = 1; i < design.positions.size(); ++i) {
        const double aim =
            track_sum ? design.positions[i].r1 - sum : *design.positions[i].string_resistor;
        sum += nearest_in(series, aim);
        worst = std::max(worst, best_error_behind(series, sum, design.positions[i], design.load,
                                                  static_cast<double>(i) * design.step_db));
    }
    return worst;
}

TEST(StringBuild, SearchNoWorseThanEitherSimpleStrategy) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const double round_each = strategy_worst(series, design, false);
            const double track_sum = strategy_worst(series, design, true);
            for (const standard::ChoiceRule& rule : {ATTENUATION_FIRST, DEFAULT_RULE}) {
                const double found = std::fabs(
                    chosen_string(design, series, false, rule).worst_attenuation_db.error);
                // The rule may give up as much as its slack in attenuation for a smaller input
                // deviation, so the bound is the better simple string plus the slack. With
                // ATTENUATION_FIRST that addition is zero and the search must match or beat both.
                EXPECT_LE(found, std::min(round_each, track_sum) + rule.slack_db)
                    << "search " << found << " dB, rounding each " << round_each
                    << " dB, tracking the sum " << track_sum << " dB, slack " << rule.slack_db;
            }
        }
    }
}

// Each R1 is the string's running sum, and each shunt one of the two series values on each
// side of the shunt that would be exact behind it; no position beyond the worst error.
TEST(StringBuild, StringSumsToR1AndShuntsAroundTheExactOne) {
    const DesignCase d = DESIGNS[0];
    const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
    for (Series series : {Series::e24, Series::e96}) {
        SCOPED_TRACE(named(d, series));
        const BuildFigures built = chosen_string(design, series, false);
        EXPECT_TRUE(built.build.tapped_chain);
        EXPECT_FALSE(model::part_at(built.build, {1, Arm::series}).has_value());
        const std::span<const double> values = standard::series_values(series);
        double sum = 0.0;
        for (std::size_t i = 1; i < built.positions.size(); ++i) {
            const PositionFigures& position = built.positions[i];
            const int n = static_cast<int>(i + 1);
            const std::optional<std::size_t> link = model::part_at(built.build, {n, Arm::series});
            const std::optional<std::size_t> shunt = model::part_at(built.build, {n, Arm::shunt});
            ASSERT_TRUE(link && shunt) << "position " << n;
            sum += built.build.parts[*link].resistor.value;
            // Exact equality of doubles holds only if both sums add the same links in the same
            // order, starting from zero at the wire.
            EXPECT_EQ(position.real_r1, sum);
            const double q = std::pow(10.0, -position.target_db / 20.0);
            const double p = q * sum / (1.0 - q);
            // Unlike best_error_behind, this has no branch for p at or above the load, so the
            // design used here must keep p below it at every later position. It must also have a
            // shunt at each of them, as the assertion above demands.
            const double exact = p * d.load / (d.load - p);
            const auto at = std::lower_bound(values.begin(), values.end(), exact);
            const auto chosen =
                std::find(values.begin(), values.end(), built.build.parts[*shunt].resistor.value);
            // The distance counts places in the series list: 0 is the first value not below the
            // exact shunt, -1 the value just under it.
            EXPECT_LE(std::abs(chosen - at), 2) << "position " << n;
            EXPECT_LE(std::fabs(position.attenuation_error_db),
                      std::fabs(built.worst_attenuation_db.error));
        }
    }
}

// Compares exactly, with no tolerance, so it suits values copied from the list and not computed
// ones. The binary search relies on the list being in ascending order.
bool is_series_value(Series series, double ohms) {
    const std::span<const double> values = standard::series_values(series);
    return std::binary_search(values.begin(), values.end(), ohms);
}

TEST(StringBuild, PairsAreSeriesValuesAndWithinTheSlack) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            const BuildFigures pairs = chosen_string(design, series, true);
            const double combined = std::fabs(pairs.worst_attenuation_db.error);
            // The strings without pairs are the search's start, so within the slack of them.
            EXPECT_LE(combined, std::min(strategy_worst(series, design, false),
                                         strategy_worst(series, design, true)) +
                                    DEFAULT_RULE.slack_db);
            for (const model::Part& part : pairs.build.parts) {
                const model::Resistor& resistor = part.resistor;
                EXPECT_TRUE(is_series_value(series, resistor.first)) << resistor.first;
                // A single part has no second value to check, so its value must simply be the
                // first one.
                if (resistor.join == model::Join::single) {
                    EXPECT_EQ(resistor.value, resistor.first);
                    continue;
                }
                EXPECT_TRUE(is_series_value(series, resistor.second)) << resistor.second;
                // The joined value is worked out afresh from the two parts: 1200 and 1500 ohm give
                // 2700 in series and 666.7 in parallel.
                const double joined =
                    resistor.join == model::Join::series
                        ? resistor.first + resistor.second
                        : resistor.first * resistor.second / (resistor.first + resistor.second);
                EXPECT_EQ(resistor.value, joined);
            }
        }
    }
}

// The smallest design, with the wire alone: no link, no neighbour to form a step with, and so no
// worst step. With R1 zero the position has no loss whatever its shunt, which is why the
// attenuation error is exactly 0.
TEST(StringBuild, OnePositionHasNoString) {
    const IdealDesign design = reference_design(10e3, 100e3, 2.0, 1);
    const BuildFigures built = chosen_string(design, Series::e24, true);
    ASSERT_EQ(built.positions.size(), 1u);
    EXPECT_TRUE(built.build.positions[0].sections[0].series.empty());
    EXPECT_FALSE(model::part_at(built.build, {1, Arm::series}).has_value());
    EXPECT_FALSE(built.worst_step_db.has_value());
    EXPECT_EQ(built.worst_attenuation_db.error, 0.0);
}

// The tables and the tolerance analysis find a position's resistors by their roles and read
// R1 from the position's series list, so every build must agree with both: one own series
// part at each position n >= 2 and none at the wire, one own shunt where the ideal has one;
// the string's series list the previous one's plus its own link, the ladder's its own part.
TEST(Builds, PartsCarryTheRolesThePositionsUse) {
    for (const Topology& topology : TOPOLOGIES) {
        if (topology.kind == BuildKind::relay) {
            continue;  // positions of its own design, its codes
        }
        const bool tapped = topology.kind == BuildKind::string;
        for (const DesignCase& d : DESIGNS) {
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            struct Made {
                std::string name;
                Build build;
            };
            std::vector<Made> builds = {
                {"ideal", topology.ideal(design)},
                {"E24", topology
                            .standard_values(design, Series::e24, false,
                                             {standard::DEFAULT_SLACK_DB, topology.default_window})
                            .build},
            };
            // Pairs take the same places; one design shows it, the string search with pairs
            // being the slow one.
            if (&d == &DESIGNS[2]) {
                // The design is recognised by its address, which works because d is a reference
                // into DESIGNS; a loop by value would never match and the pairs would go untested.
                builds.push_back({"E24 combined", topology
                                                      .standard_values(design, Series::e24, true,
                                                                       {standard::DEFAULT_SLACK_DB,
                                                                        topology.default_window})
                                                      .build});
            }
            for (const Made& made : builds) {
                SCOPED_TRACE(std::string(topology.name) + " " + named(d, Series::e24) + " " +
                             made.name);
                const Build& build = made.build;
                EXPECT_EQ(build.tapped_chain, tapped);
                ASSERT_EQ(build.positions.size(), design.positions.size());
                // Counts parts instead of looking one up, because part_at gives a single index and
                // could not show that two parts carry the same role.
                const auto count = [&build](model::Role role) {
                    return std::count_if(build.parts.begin(), build.parts.end(),
                                         [role](const model::Part& p) { return p.role == role; });
                };
                std::size_t owned = 0;
                for (const IdealPosition& ideal : design.positions) {
                    const int n = ideal.number;
                    // Position numbers start at 1 and the vector at 0, hence n - 1 here and n - 2
                    // for the position before. These are assertions because the lines after them
                    // index into what they check.
                    ASSERT_EQ(build.positions[static_cast<std::size_t>(n - 1)].sections.size(), 1u);
                    const model::Section& position =
                        build.positions[static_cast<std::size_t>(n - 1)].sections[0];
                    const std::optional<double> shunt = model::ideal_shunt(ideal);
                    ASSERT_EQ(count({n, Arm::series}), n == 1 ? 0 : 1) << "position " << n;
                    ASSERT_EQ(count({n, Arm::shunt}), shunt ? 1 : 0) << "position " << n;
                    // Adds up the parts found under a role of the design; the total is compared
                    // with the whole parts list after the loop.
                    owned +=
                        static_cast<std::size_t>(count({n, Arm::series}) + count({n, Arm::shunt}));
                    // Compares two optionals, so a position without a shunt passes only when both
                    // are empty.
                    ASSERT_EQ(position.shunt, model::part_at(build, {n, Arm::shunt}))
                        << "position " << n;
                    if (shunt) {
                        EXPECT_EQ(build.parts[*position.shunt].ideal_ohm, *shunt)
                            << "position " << n;
                    }
                    if (n == 1) {
                        EXPECT_TRUE(position.series.empty());
                        continue;
                    }
                    const std::size_t link = *model::part_at(build, {n, Arm::series});
                    std::vector<std::size_t> expected;
                    // A string position inherits the links before it: position 4 must list those
                    // of 2 and 3 and then its own, in that order. The previous list was checked
                    // one turn earlier, so each turn has to prove only one added link, starting
                    // from the wire's empty list. A ladder position lists its own part alone.
                    if (tapped) {
                        expected =
                            build.positions[static_cast<std::size_t>(n - 2)].sections[0].series;
                    }
                    expected.push_back(link);
                    EXPECT_EQ(position.series, expected) << "position " << n;
                    // The same role stands for different ideals: the step between two contacts in
                    // a string, the whole R1 in a ladder.
                    EXPECT_EQ(build.parts[link].ideal_ohm,
                              tapped ? *ideal.string_resistor : ideal.r1)
                        << "position " << n;
                }
                // Every part counted above has a role the design uses, so a larger parts list
                // means a part that belongs to no position.
                EXPECT_EQ(owned, build.parts.size()) << "parts without a place";
                EXPECT_NO_THROW(model::check_build(build));
            }
        }
    }
}

// Ideal values outside 1 ohm ... 10 megohm are flagged on the part at their place, in both
// builds, and the chosen value is then the series end, not a made-up value.
TEST(Builds, OutOfRangeIdealsAreFlagged) {
    // 0.01 dB steps from 600 ohm: the ideal R1 of position 2 is 0.69 ohm, and so its string
    // link. A load barely above the source asks for a 12 megohm shunt at position 1.
    const IdealDesign design = reference_design(600.0, 600.03, 0.01, 3);
    for (const Topology& topology : TOPOLOGIES) {
        if (topology.kind == BuildKind::relay) {
            continue;  // positions of its own design, its codes
        }
        const bool tapped = topology.kind == BuildKind::string;
        for (bool combine : {false, true}) {
            SCOPED_TRACE(std::string(topology.name) + (combine ? " combined" : ""));
            const Build build =
                topology
                    .standard_values(design, Series::e24, combine,
                                     {standard::DEFAULT_SLACK_DB, topology.default_window})
                    .build;
            for (const IdealPosition& ideal : design.positions) {
                const int n = ideal.number;
                if (const std::optional<std::size_t> link =
                        model::part_at(build, {n, Arm::series})) {
                    // The topologies part ways at position 3: its ideal R1 is about 1.38 ohm, in
                    // range for a ladder, while its string link is about 0.69 ohm and must be
                    // flagged.
                    const double asked = tapped ? *ideal.string_resistor : ideal.r1;
                    EXPECT_EQ(standard::ideal_out_of_range(build.parts[*link]),
                              !standard::in_range(asked))
                        << "position " << n;
                }
                if (const std::optional<std::size_t> shunt =
                        model::part_at(build, {n, Arm::shunt})) {
                    // Shows that the flag also stays off where it should: the ideal shunt of
                    // position 2 is about 499 kilohm, well inside the range.
                    EXPECT_EQ(standard::ideal_out_of_range(build.parts[*shunt]),
                              !standard::in_range(*ideal.r2))
                        << "position " << n;
                }
            }
            const std::optional<std::size_t> first_shunt = model::part_at(build, {1, Arm::shunt});
            const std::optional<std::size_t> second_link = model::part_at(build, {2, Arm::series});
            // The loop above skips parts that are absent, so the two that must be flagged are
            // demanded here. Their flags are then checked as fixed results, not against in_range,
            // which the loop takes as given.
            ASSERT_TRUE(first_shunt && second_link);
            EXPECT_TRUE(standard::ideal_out_of_range(build.parts[*first_shunt]));
            EXPECT_TRUE(standard::ideal_out_of_range(build.parts[*second_link]));
            // Values are pinned only for single parts. Two joined values can lie beyond the series
            // ends, as 1 and 2.2 ohm in parallel make 0.6875 ohm, so with pairs just the flags are
            // checked.
            if (!combine) {
                EXPECT_EQ(build.parts[*first_shunt].resistor.value, standard::HIGHEST_VALUE);
                EXPECT_EQ(build.parts[*second_link].resistor.value, standard::LOWEST_VALUE);
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::topology
