#include "topology/relay_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "standard/build_figures.h"
#include "standard/candidates.h"

namespace attenuator::topology {
namespace {

using model::IdealDesign;
using model::Resistor;
using standard::ChoiceRule;
using standard::Series;

// The worst figures of a choice as the tables read them: from the build's own responses.
RelayWorst tabled_worst(const IdealDesign& design, const RelayChoice& choice, Series series) {
    const standard::BuildFigures figures =
        standard::figures_of(design, series, false, {}, relay_choice_build(design, choice));
    RelayWorst worst;
    for (const standard::PositionFigures& code : figures.positions) {
        worst.attenuation_db = std::max(worst.attenuation_db, std::fabs(code.attenuation_error_db));
        worst.input_ohm =
            std::max(worst.input_ohm, std::fabs(code.input_resistance - design.source));
    }
    return worst;
}

bool preferred(const RelayWorst& a, const RelayWorst& b) {
    return a.input_ohm != b.input_ohm ? a.input_ohm < b.input_ohm
                                      : a.attenuation_db < b.attenuation_db;
}

// Every choice of the window, each judged by the tables' figures.
std::vector<RelayWorst> every_choice(const IdealDesign& design, Series series, bool combine,
                                     int window) {
    std::vector<std::vector<Resistor>> lists;
    for (const StageValues& ideal : ideal_stages(design)) {
        const auto per_side = static_cast<std::size_t>(window);
        lists.push_back(standard::candidates(series, ideal.series, combine, per_side));
        lists.push_back(standard::candidates(series, ideal.shunt, combine, per_side));
    }
    const std::optional<double> termination = ideal_termination(design.source, design.load);
    if (termination) {
        lists.push_back(
            standard::candidates(series, *termination, combine, static_cast<std::size_t>(window)));
    }
    std::vector<RelayWorst> all;
    std::vector<std::size_t> digits(lists.size(), 0);
    for (;;) {
        RelayChoice choice;
        for (std::size_t k = 0; k + 1 < lists.size(); k += 2) {
            choice.stages.push_back({lists[k][digits[k]], lists[k + 1][digits[k + 1]]});
        }
        if (termination) {
            choice.termination = lists.back()[digits.back()];
        }
        all.push_back(tabled_worst(design, choice, series));
        std::size_t place = 0;
        while (place < digits.size() && ++digits[place] == lists[place].size()) {
            digits[place++] = 0;
        }
        if (place == digits.size()) {
            return all;
        }
    }
}

struct Settled {
    double least_error = 0.0;
    RelayWorst chosen;
};

// The rule over a list of every choice: the smallest worst error, and within limit (or
// the least worst error plus the slack) the smallest worst deviation, then error.
Settled settle(const std::vector<RelayWorst>& all, double slack_db,
               std::optional<double> limit = std::nullopt) {
    Settled settled{all.front().attenuation_db, {}};
    for (const RelayWorst& worst : all) {
        settled.least_error = std::min(settled.least_error, worst.attenuation_db);
    }
    const double within = limit.value_or(settled.least_error + slack_db);
    bool any = false;
    for (const RelayWorst& worst : all) {
        if (worst.attenuation_db <= within && (!any || preferred(worst, settled.chosen))) {
            settled.chosen = worst;
            any = true;
        }
    }
    return settled;
}

// The rule's choice by brute force, pairs earning their place as the search has them.
RelayWorst brute_force(const IdealDesign& design, Series series, bool combine,
                       const ChoiceRule& rule) {
    const std::vector<RelayWorst> singles = every_choice(design, series, false, rule.window);
    const Settled single = settle(singles, rule.slack_db);
    if (!combine) {
        return single.chosen;
    }
    const std::vector<RelayWorst> pairs = every_choice(design, series, true, rule.window);
    const double limit =
        std::min(settle(pairs, 0.0).least_error, single.least_error) + rule.slack_db;
    const RelayWorst paired = settle(pairs, 0.0, limit).chosen;
    if (!(single.least_error <= limit)) {
        return paired;
    }
    const RelayWorst single_within = settle(singles, 0.0, limit).chosen;
    return paired.input_ohm < single_within.input_ohm - standard::pair_margin_ohm(design.source)
               ? paired
               : single_within;
}

struct SmallCase {
    double source;
    double load;
    double stage_db;
    int stages;
    Series series;
    bool combine;
    ChoiceRule rule;
};

std::string named(const SmallCase& c) {
    return std::to_string(c.source) + "/" + std::to_string(c.load) + "/" +
           std::to_string(c.stage_db) + " dB/" + std::to_string(c.stages) + " stages/" +
           std::string(standard::series_name(c.series)) + (c.combine ? " pairs" : "") + "/window " +
           std::to_string(c.rule.window) + "/slack " + std::to_string(c.rule.slack_db);
}

// The search's choice is the exact optimum of the rule: against every choice of the window
// on small designs, with and without a termination, coarse and fine series, a zero and a
// wide slack, and pairs.
TEST(RelaySearch, FindsTheRulesOptimumOfEveryChoiceInTheWindow) {
    const SmallCase cases[] = {
        {10e3, 100e3, 1.0, 2, Series::e24, false, {0.05, 1}},
        {10e3, 100e3, 1.0, 3, Series::e24, false, {0.05, 1}},
        {10e3, 100e3, 1.0, 4, Series::e24, false, {0.05, 1}},
        {10e3, 47e3, 2.0, 5, Series::e12, false, {0.0, 1}},
        {10e3, 100e3, 6.0, 3, Series::e12, false, {0.0, 1}},
        {600.0, 600.0, 2.0, 3, Series::e6, false, {0.5, 2}},
        {47e3, 1e6, 3.0, 2, Series::e96, false, {0.02, 2}},
        {10e3, 100e3, 4.0, 2, Series::e24, true, {0.05, 1}},
        {1e3, 22e3, 10.0, 2, Series::e6, true, {0.0, 1}},
        {5e3, 5e3, 0.5, 2, Series::e12, true, {0.2, 1}},
    };
    for (const SmallCase& c : cases) {
        const IdealDesign design = relay_design(c.source, c.load, c.stage_db, c.stages);
        const RelayChoice choice = choose_relay_values(design, c.series, c.combine, c.rule);
        EXPECT_TRUE(choice.exact) << named(c);
        const RelayWorst found = tabled_worst(design, choice, c.series);
        const RelayWorst best = brute_force(design, c.series, c.combine, c.rule);
        EXPECT_EQ(found.input_ohm, best.input_ohm) << named(c);
        EXPECT_EQ(found.attenuation_db, best.attenuation_db) << named(c);
    }
}

// The search judges a choice by the figures the tables print, to the last bit: otherwise it
// could keep a choice the tables show to be worse.
TEST(RelaySearch, JudgesAChoiceByTheTablesFigures) {
    const IdealDesign design = relay_design(10e3, 100e3, 1.0, 6);
    for (const Series series : standard::ALL_SERIES) {
        for (const bool combine : {false, true}) {
            const RelayChoice choices[] = {rounded_relay(design, series, combine),
                                           choose_relay_values(design, series, combine, {})};
            for (const RelayChoice& choice : choices) {
                const RelayWorst searched = relay_worst(design, choice);
                const RelayWorst tabled = tabled_worst(design, choice, series);
                EXPECT_EQ(searched.attenuation_db, tabled.attenuation_db);
                EXPECT_EQ(searched.input_ohm, tabled.input_ohm);
            }
        }
    }
}

// Under the rule the joint choice is never worse than each value rounded on its own: its
// worst error is within the slack of the rounding's, and where the rounding's error is no
// larger than the choice's, its input deviation is no smaller. For the common 6-stage
// design, with no slack, its worst error is well below the rounding's in every series.
TEST(RelaySearch, IsNeverWorseThanRoundingEachValueOnItsOwn) {
    struct Case {
        double source;
        double load;
        double stage_db;
        int stages;
    };
    const Case cases[] = {{10e3, 100e3, 1.0, 6},
                          {10e3, 10e3, 2.0, 5},
                          {600.0, 10e3, 1.5, 4},
                          {100e3, 1e6, 0.5, 7},
                          {2.2e3, 47e3, 3.0, 6}};
    for (const Case& c : cases) {
        const IdealDesign design = relay_design(c.source, c.load, c.stage_db, c.stages);
        for (const Series series : standard::ALL_SERIES) {
            const RelayWorst rounded = relay_worst(design, rounded_relay(design, series, false));
            for (const bool combine : {false, true}) {
                const ChoiceRule rule{standard::DEFAULT_SLACK_DB, RELAY_WINDOW};
                const RelayWorst chosen =
                    relay_worst(design, choose_relay_values(design, series, combine, rule));
                const std::string name = std::to_string(c.stages) + " stages of " +
                                         std::to_string(c.stage_db) + " dB, " +
                                         std::string(standard::series_name(series)) +
                                         (combine ? " pairs" : "");
                EXPECT_LE(chosen.attenuation_db, rounded.attenuation_db + rule.slack_db) << name;
                if (rounded.attenuation_db <= chosen.attenuation_db) {
                    EXPECT_LE(chosen.input_ohm, rounded.input_ohm) << name;
                }
                if (c.stages == 6 && c.load == 100e3) {
                    const RelayWorst least = relay_worst(
                        design, choose_relay_values(design, series, combine, {0.0, RELAY_WINDOW}));
                    EXPECT_LT(least.attenuation_db, 0.8 * rounded.attenuation_db) << name;
                }
            }
        }
    }
}

// A design beyond the work the search may do says so, and still keeps to the rule against
// the rounding.
TEST(RelaySearch, SaysWhenItRanOutOfWork) {
    const IdealDesign design = relay_design(10e3, 100e3, 0.5, 8);
    const ChoiceRule rule{standard::DEFAULT_SLACK_DB, RELAY_WINDOW};
    const RelayChoice choice = choose_relay_values(design, Series::e24, true, rule);
    EXPECT_FALSE(choice.exact);
    const RelayWorst rounded = relay_worst(design, rounded_relay(design, Series::e24, false));
    EXPECT_LE(relay_worst(design, choice).attenuation_db, rounded.attenuation_db + rule.slack_db);
    EXPECT_TRUE(choose_relay_values(design, Series::e24, false, rule).exact);
    EXPECT_TRUE(
        choose_relay_values(relay_design(10e3, 100e3, 1.0, 6), Series::e24, true, rule).exact);
}

}  // namespace
}  // namespace attenuator::topology
