#include "tolerance/worst_case.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "nodal_analysis.h"
#include "textbook_divider.h"
#include "topology/relay_topology.h"

namespace attenuator::tolerance {
namespace {

using attenuator::testing::textbook_db;
using attenuator::testing::textbook_input;
using model::Arm;
using model::Build;
using model::in_parallel;
using model::in_series;
using model::Section;
using model::single;

// A part at place n of one arm, its value the one the design asked for.
model::Part part(const model::Resistor& resistor, int place, Arm arm) {
    return {resistor, {place, arm}, resistor.value};
}

// A position's corners by hand: R1 and R2 with all parts low and with all parts high.
struct Corners {
    double r1_low, r1_high;
    std::optional<double> r2_low, r2_high;
};

void expect_corners(const Build& build, double percent, const std::vector<Corners>& expected) {
    const std::vector<WorstCase> result = worst_case(build, percent);
    ASSERT_EQ(result.size(), expected.size());
    const double rl = build.load;
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE("position " + std::to_string(n + 1));
        const Corners& c = expected[n];
        const WorstCase& w = result[n];
        const double least = textbook_db(c.r1_low, c.r2_high, rl);
        const double most = textbook_db(c.r1_high, c.r2_low, rl);
        EXPECT_NEAR(w.attenuation_db.low, least, 1e-12 * (1.0 + least));
        EXPECT_NEAR(w.attenuation_db.high, most, 1e-12 * (1.0 + most));
        EXPECT_NEAR(w.mismatch_db(), most - least, 1e-11);
        const double lowest = textbook_input(c.r1_low, c.r2_low, rl);
        const double highest = textbook_input(c.r1_high, c.r2_high, rl);
        EXPECT_NEAR(w.input_ohms.low, lowest, 1e-12 * lowest);
        EXPECT_NEAR(w.input_ohms.high, highest, 1e-12 * highest);
        EXPECT_LT(w.attenuation_db.low, w.nominal_attenuation_db + 1e-12);
        EXPECT_GT(w.attenuation_db.high, w.nominal_attenuation_db - 1e-12);
        EXPECT_LT(w.input_ohms.low, w.nominal_input_ohms);
        EXPECT_GT(w.input_ohms.high, w.nominal_input_ohms);
    }
}

// A ladder at ±10 % with a pair in series and a pair in parallel:
//   1: wire, R2 = 5k           R2 4k5 ... 5k5
//   2: R1 = 1k, R2 = 2k + 1k   R1 900 ... 1k1, R2 1k8 + 900 = 2k7 ... 2k2 + 1k1 = 3k3
//   3: R1 = 4k || 4k, no R2    R1 3k6 || 3k6 = 1k8 ... 4k4 || 4k4 = 2k2
TEST(WorstCase, LadderCornersByHand) {
    Build build;
    build.load = 10000.0;
    build.parts = {part(single(5000.0), 1, Arm::shunt), part(single(1000.0), 2, Arm::series),
                   part(in_series(2000.0, 1000.0), 2, Arm::shunt),
                   part(in_parallel(4000.0, 4000.0), 3, Arm::series)};
    build.positions = {{{Section{{}, 0}}}, {{Section{{1}, 2}}}, {{Section{{3}, std::nullopt}}}};
    expect_corners(build, 10.0,
                   {{0.0, 0.0, 4500.0, 5500.0},
                    {900.0, 1100.0, 2700.0, 3300.0},
                    {1800.0, 2200.0, std::nullopt, std::nullopt}});
}

// A string at ±5 %: string resistors 1k (position 2) and 2k (position 3), shunts 20k, 8k, 4k.
//   1: wire                  R2 19k ... 21k
//   2: R1 = 1k               R1 950 ... 1050,          R2 7k6 ... 8k4
//   3: R1 = 1k + 2k          R1 950 + 1900 ... 1050 + 2100 = 2850 ... 3150, R2 3k8 ... 4k2
TEST(WorstCase, StringCornersByHand) {
    Build build;
    build.load = 10000.0;
    build.tapped_chain = true;
    build.parts = {part(single(1000.0), 2, Arm::series), part(single(2000.0), 3, Arm::series),
                   part(single(20000.0), 1, Arm::shunt), part(single(8000.0), 2, Arm::shunt),
                   part(single(4000.0), 3, Arm::shunt)};
    build.positions = {{{Section{{}, 2}}}, {{Section{{0}, 3}}}, {{Section{{0, 1}, 4}}}};
    expect_corners(build, 5.0,
                   {{0.0, 0.0, 19000.0, 21000.0},
                    {950.0, 1050.0, 7600.0, 8400.0},
                    {2850.0, 3150.0, 3800.0, 4200.0}});
}

// What the source sees of a grounded position, worked out from the short towards the source
// as a textbook would: each R1 in series with R2 across what lies behind (0 at the short).
testing::SolvedPosition solve_grounded(const Build& build, const model::Position& position) {
    double behind = 0.0;
    for (auto section = position.sections.rbegin(); section != position.sections.rend();
         ++section) {
        if (section->shunt) {
            const double r2 = model::joined(build.parts[*section->shunt].resistor);
            behind = r2 * behind / (r2 + behind);
        }
        for (const std::size_t index : section->series) {
            behind += model::joined(build.parts[index].resistor);
        }
    }
    return {0.0, behind, 0.0};
}

// A chain of dividers (a relay build's codes, a pair among its parts, and its mute position:
// every stage and the termination, grounded): the corners are the extremes of every
// assignment of each part to the low or the high end of its band, each solved as a circuit.
TEST(WorstCase, ChainCornersAreTheExtremesOfEveryAssignment) {
    const model::IdealDesign design = topology::relay_design(10e3, 47e3, 2.0, 3);
    Build build = topology::ideal_relay(design);
    const double series = build.parts[2].resistor.value;
    build.parts[2].resistor = in_series(0.8 * series, 0.2 * series);
    model::Position mute = build.positions.back();
    ASSERT_EQ(mute.sections.size(), 4u);  // the three stages and the termination
    mute.grounded = true;
    build.positions.push_back(mute);
    constexpr double percent = 5.0;
    std::size_t slots = 0;
    for (const model::Part& p : build.parts) {
        slots += p.resistor.part_count();
    }
    const std::vector<WorstCase> corners = worst_case(build, percent);
    ASSERT_EQ(corners.size(), build.positions.size());
    for (std::size_t code = 0; code < build.positions.size(); ++code) {
        double least = std::numeric_limits<double>::infinity();
        double most = -least;
        double lowest = least;
        double highest = -least;
        for (std::uint32_t mask = 0; mask < (1U << slots); ++mask) {
            Build corner = build;
            std::size_t slot = 0;
            for (model::Part& p : corner.parts) {
                const auto scaled = [&](double v) {
                    return v * (1.0 + ((mask >> slot++) & 1U ? percent : -percent) / 100.0);
                };
                p.resistor.first = scaled(p.resistor.first);
                if (p.resistor.join != model::Join::single) {
                    p.resistor.second = scaled(p.resistor.second);
                }
            }
            const model::Position& position = corner.positions[code];
            const testing::SolvedPosition solved = position.grounded
                                                       ? solve_grounded(corner, position)
                                                       : testing::solve_position(corner, position);
            least = std::min(least, solved.attenuation_db);
            most = std::max(most, solved.attenuation_db);
            lowest = std::min(lowest, solved.input);
            highest = std::max(highest, solved.input);
        }
        EXPECT_NEAR(corners[code].attenuation_db.low, least, 1e-9) << code;
        EXPECT_NEAR(corners[code].attenuation_db.high, most, 1e-9) << code;
        EXPECT_NEAR(corners[code].input_ohms.low, lowest, 1e-9 * lowest) << code;
        EXPECT_NEAR(corners[code].input_ohms.high, highest, 1e-9 * highest) << code;
        const model::Position& position = build.positions[code];
        const testing::SolvedPosition nominal = position.grounded
                                                    ? solve_grounded(build, position)
                                                    : testing::solve_position(build, position);
        EXPECT_NEAR(corners[code].nominal_attenuation_db, nominal.attenuation_db, 1e-9);
        EXPECT_NEAR(corners[code].nominal_input_ohms, nominal.input, 1e-9 * nominal.input);
    }
}

// A grounded position by hand: its output tied to ground, so the short takes out the shunt
// of the divider in front of it, and of any divider in front of nothing but wires into it.
// The input, a sum and parallel joins of the parts, is homogeneous in them: all parts low
// (or high) scale it by 1 - t (or 1 + t). There is no loss to have corners. Parts of load
// 10k at ±10 %:
//   0: 10k (about S), 1: 4k7 + 5k6, 2: 3k3, 3: 6k8 (a shunt), 4: 2k2, 5: 1k5 (a shunt),
//   6: 47k (a relay build's termination, on a wire to the output)
TEST(WorstCase, AGroundedPositionHasInputCornersOnly) {
    Build build;
    build.load = 10000.0;
    build.parts = {
        part(single(10000.0), 1, Arm::series), part(in_series(4700.0, 5600.0), 2, Arm::series),
        part(single(3300.0), 3, Arm::series),  part(single(6800.0), 3, Arm::shunt),
        part(single(2200.0), 4, Arm::series),  part(single(1500.0), 4, Arm::shunt),
        part(single(47000.0), 5, Arm::shunt)};
    const double front = 3300.0 + 6800.0 * 2200.0 / (6800.0 + 2200.0);
    struct Case {
        const char* what;
        std::vector<Section> chain;
        double input;  // every part at its value
    };
    const Case cases[] = {
        {"the ladder's mute: R1, no shunt", {Section{{0}, std::nullopt}}, 10000.0},
        {"a pair in series into the short", {Section{{1}, std::nullopt}}, 10300.0},
        {"a shunt across the short", {Section{{0}, 3}}, 10000.0},
        {"two dividers, R2 across the R1 behind", {Section{{2}, 3}, Section{{4}, 5}}, front},
        {"a relay chain ending in its termination",
         {Section{{2}, 3}, Section{{4}, 5}, Section{{}, 6}},
         front},
        {"a wire into the short", {Section{{}, 3}}, 0.0},
    };
    constexpr double percent = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build.positions = {{c.chain, true}};
        std::feclearexcept(FE_ALL_EXCEPT);
        const WorstCase w = worst_case(build, percent).front();
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0);
        EXPECT_NEAR(w.nominal_input_ohms, c.input, 1e-12 * c.input);
        EXPECT_NEAR(w.input_ohms.low, 0.9 * c.input, 1e-12 * c.input);
        EXPECT_NEAR(w.input_ohms.high, 1.1 * c.input, 1e-12 * c.input);
        EXPECT_EQ(w.nominal_attenuation_db, 0.0);
        EXPECT_EQ(w.attenuation_db.low, 0.0);
        EXPECT_EQ(w.attenuation_db.high, 0.0);
        EXPECT_EQ(w.mismatch_db(), 0.0);
    }
}

TEST(WorstCase, RejectsBadTolerancesAndBuilds) {
    Build build;
    build.load = 10000.0;
    build.parts = {part(single(1000.0), 1, Arm::series)};
    build.positions = {{{Section{{0}, std::nullopt}}}};
    EXPECT_NO_THROW(worst_case(build, 20.0));
    EXPECT_THROW(worst_case(build, 0.0), std::invalid_argument);
    EXPECT_THROW(worst_case(build, 25.0), std::invalid_argument);
    build.positions[0].sections[0].series = {1};
    EXPECT_THROW(worst_case(build, 1.0), std::invalid_argument);
}

TEST(CheckTolerance, AcceptsAboveZeroUpToTwenty) {
    for (const double percent : {1e-12, 0.1, 1.0, 20.0}) {
        EXPECT_NO_THROW(check_tolerance(percent)) << percent;
    }
    for (const double percent :
         {0.0, -1.0, 20.000001, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(check_tolerance(percent), std::invalid_argument) << percent;
    }
}

}  // namespace
}  // namespace attenuator::tolerance
