#include "topology/ladder_topology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "design_cases.h"
#include "model/build.h"
#include "reference_design.h"
#include "standard/build_figures.h"
#include "standard/candidates.h"
#include "textbook_divider.h"

namespace attenuator::topology {
namespace {

using model::Arm;
using model::IdealDesign;
using model::IdealPosition;
using model::Resistor;
using standard::BuildFigures;
using standard::ChoiceRule;
using standard::PositionFigures;
using standard::Series;
using standard::testing::DesignCase;
using standard::testing::DESIGNS;
using standard::testing::loss;
using standard::testing::named;
using testing::reference_design;

// The chosen ladder and its figures.
BuildFigures chosen_ladder(const IdealDesign& design, Series series, bool combine,
                           const ChoiceRule& rule) {
    return standard::figures_of(design, series, combine, rule,
                                standard_ladder(design, series, combine, rule));
}

// The resistor soldered at position n's arm, if any.
std::optional<Resistor> own(const model::Build& build, int n, Arm arm) {
    const std::optional<std::size_t> index = model::part_at(build, {n, arm});
    return index ? std::optional<Resistor>(build.parts[*index].resistor) : std::nullopt;
}

std::optional<double> value_of(const std::optional<Resistor>& resistor) {
    return resistor ? std::optional<double>(resistor->value) : std::nullopt;
}

// One pair of R1 and R2 as the test scores it, with the textbook divider.
struct Tried {
    std::optional<Resistor> r1;
    std::optional<Resistor> r2;
    double error = 0.0;  // |attenuation - target|
    double input = 0.0;  // |input - source|
    int parts = 0;
};

// The rule worked out on its own terms over every pair of the window: of the pairs within
// the slack of the smallest error, by the fewest parts the smallest input deviation, and a
// pair with more parts only where it lowers that by more than the margin.
Tried rule_choice(const std::vector<Tried>& tried, const ChoiceRule& rule, double margin) {
    double best = INFINITY;
    for (const Tried& t : tried) {
        best = std::min(best, t.error);
    }
    std::optional<Tried> choice;
    for (int parts = 0; parts <= 4; ++parts) {
        std::optional<Tried> fewest;
        for (const Tried& t : tried) {
            if (t.parts == parts && t.error <= best + rule.slack_db &&
                (!fewest || t.input < fewest->input ||
                 (t.input == fewest->input && t.error < fewest->error))) {
                fewest = t;
            }
        }
        if (fewest && (!choice || fewest->input < choice->input - margin)) {
            choice = fewest;
        }
    }
    return *choice;
}

// Every pair of the window of position i, scored.
std::vector<Tried> window_of(const IdealDesign& design, std::size_t i, Series series, bool combine,
                             const ChoiceRule& rule) {
    const IdealPosition& ideal = design.positions[i];
    const auto per_side = static_cast<std::size_t>(rule.window);
    std::vector<std::optional<Resistor>> r1s{std::nullopt};
    if (i > 0) {
        r1s.clear();
        for (const Resistor& r : standard::candidates(series, ideal.r1, combine, per_side)) {
            r1s.emplace_back(r);
        }
    }
    std::vector<std::optional<Resistor>> r2s{std::nullopt};
    if (ideal.r2) {
        r2s.clear();
        for (const Resistor& r : standard::candidates(series, *ideal.r2, combine, per_side)) {
            r2s.emplace_back(r);
        }
    }
    std::vector<Tried> tried;
    for (const std::optional<Resistor>& r1 : r1s) {
        for (const std::optional<Resistor>& r2 : r2s) {
            const double real_r1 = value_of(r1).value_or(0.0);
            tried.push_back(
                {r1, r2, std::fabs(loss(real_r1, value_of(r2), design.load) - ideal.attenuation_db),
                 std::fabs(attenuator::testing::textbook_input(real_r1, value_of(r2), design.load) -
                           design.source),
                 (r1 ? static_cast<int>(r1->part_count()) : 0) +
                     (r2 ? static_cast<int>(r2->part_count()) : 0)});
        }
    }
    return tried;
}

// The chosen pair of every position is the rule's own choice among every pair of its
// window, position 1 (the wire) included, whatever the window, slack and pairs.
TEST(LadderBuild, EachPositionTheRulesChoiceInItsWindow) {
    const ChoiceRule rules[] = {{0.0, 1}, {0.0, LADDER_WINDOW}, {0.05, LADDER_WINDOW}, {0.2, 3}};
    for (const DesignCase& d : DESIGNS) {
        const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
        const double margin = standard::pair_margin_ohm(d.source);
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            for (bool combine : {false, true}) {
                for (const ChoiceRule& rule : rules) {
                    if (combine && series == Series::e96 && rule.window != LADDER_WINDOW) {
                        continue;  // pairs in the finest series: the default window shows them
                    }
                    SCOPED_TRACE(named(d, series) + (combine ? " combined" : "") + " slack " +
                                 std::to_string(rule.slack_db) + " window " +
                                 std::to_string(rule.window));
                    const model::Build built = standard_ladder(design, series, combine, rule);
                    for (std::size_t i = 0; i < design.positions.size(); ++i) {
                        const int n = static_cast<int>(i + 1);
                        const Tried expected =
                            rule_choice(window_of(design, i, series, combine, rule), rule, margin);
                        const std::optional<Resistor> r1 = own(built, n, Arm::series);
                        const std::optional<Resistor> r2 = own(built, n, Arm::shunt);
                        // The same scores (two candidates may tie exactly).
                        const double real_r1 = value_of(r1).value_or(0.0);
                        EXPECT_NEAR(std::fabs(loss(real_r1, value_of(r2), d.load) -
                                              design.positions[i].attenuation_db),
                                    expected.error, 1e-9)
                            << "position " << n;
                        EXPECT_NEAR(std::fabs(attenuator::testing::textbook_input(
                                                  real_r1, value_of(r2), d.load) -
                                              d.source),
                                    expected.input, 1e-9 * d.source)
                            << "position " << n;
                        EXPECT_EQ(r1.has_value(), i > 0) << "position " << n;
                        EXPECT_EQ(r2.has_value(), design.positions[i].r2.has_value())
                            << "position " << n;
                    }
                }
            }
        }
    }
}

// Two positions the attenuation-first choice got wrong for the source: within 0.05 dB of
// the smallest error lies a pair that loads the source nearly as meant.
TEST(LadderBuild, TheSourceLoadIsKeptWithinTheSlack) {
    struct Case {
        DesignCase design;
        Series series;
        int position;
        double r1;
        double r2;
    };
    const Case cases[] = {
        // Attenuation first: 7.5k/4.3k, +0.0025 dB and +16.2 % input.
        {{10e3, 100e3, 3.0, 5}, Series::e24, 4, 6800.0, 3900.0},
        // Attenuation first (in a window of 2): 470/390, +0.052 dB and +40.9 % input.
        {{600.0, 10e3, 1.0, 32}, Series::e12, 8, 330.0, 270.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(named(c.design, c.series));
        const IdealDesign design =
            reference_design(c.design.source, c.design.load, c.design.step_db, c.design.count);
        const BuildFigures built = chosen_ladder(
            design, c.series, false, ChoiceRule{standard::DEFAULT_SLACK_DB, LADDER_WINDOW});
        EXPECT_EQ(own(built.build, c.position, Arm::series)->value, c.r1);
        EXPECT_EQ(own(built.build, c.position, Arm::shunt)->value, c.r2);
        const PositionFigures& chosen = built.positions[static_cast<std::size_t>(c.position - 1)];
        EXPECT_LT(std::fabs(chosen.input_error_percent), 6.0);
        const BuildFigures first = chosen_ladder(design, c.series, false, ChoiceRule{0.0, 2});
        EXPECT_GT(
            std::fabs(
                first.positions[static_cast<std::size_t>(c.position - 1)].input_error_percent),
            15.0);
    }
}

// With pairs every position's error is within the slack of what single values reach, since
// these are among the candidates; and where the design can be met (with a load below the
// source no R1 near the ideal one reaches the target without a shunt) pairs really help.
TEST(LadderBuild, PairsWithinTheSlackOfSingles) {
    for (const DesignCase& d : DESIGNS) {
        for (Series series : {Series::e12, Series::e24, Series::e96}) {
            SCOPED_TRACE(named(d, series));
            const IdealDesign design = reference_design(d.source, d.load, d.step_db, d.count);
            for (const ChoiceRule& rule : {ChoiceRule{0.0, LADDER_WINDOW},
                                           ChoiceRule{standard::DEFAULT_SLACK_DB, LADDER_WINDOW}}) {
                const BuildFigures singles = chosen_ladder(design, series, false, rule);
                const BuildFigures pairs = chosen_ladder(design, series, true, rule);
                for (std::size_t i = 0; i < design.positions.size(); ++i) {
                    EXPECT_LE(std::fabs(pairs.positions[i].attenuation_error_db),
                              std::fabs(singles.positions[i].attenuation_error_db) + rule.slack_db)
                        << "position " << i + 1;
                }
                if (d.load > d.source && rule.slack_db == 0.0) {
                    EXPECT_LE(std::fabs(pairs.worst_attenuation_db.error),
                              std::fabs(singles.worst_attenuation_db.error) / 10.0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace attenuator::topology
